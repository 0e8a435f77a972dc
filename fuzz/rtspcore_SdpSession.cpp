// Session descriptions of DESCRIBE answers.
#include <cstdint>
#include <string>

#include "rtspcore/LogMask.h"
#include "rtspcore/SdpSession.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    rtspcore::SdpSession session;
    if (session.Parse(text, "rtsp://127.0.0.1:554/live")) {
        for (const auto& media : session.Media()) {
            if (media.controlUrl.empty() || media.payloadType > 127) {
                __builtin_trap();
            }
        }
    }
    rtspcore::MaskSdpKeys(text);
    return 0;
}
