// The SDP reader over arbitrary text; the record's bounds must hold whatever the text says.
#include <cstring>

#include "media/sdp/SdpInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::SdpInfo info;
    std::memset(&info, 0, sizeof info);
    media::ParseSdp(reinterpret_cast<const char*>(data), size, &info);
    if (info.mediaCount > media::SDP_MAX_MEDIA)
        __builtin_trap();
    for (const auto& entry : info.media) {
        if (entry.configLength > media::SDP_CONFIG_SIZE)
            __builtin_trap();
    }
    return 0;
}
