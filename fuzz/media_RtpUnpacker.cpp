// The RTP unpackers over packets cut from the input: the first byte picks the codec, then each
// packet is a 2-byte big-endian length and its bytes.
#include <cstddef>
#include <cstdint>

#include "media/rtp/RtpCodecFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const names[] = {"H264", "H265", "PCMU", "mpeg4-generic"};
    if (size < 1)
        return 0;
    auto unpacker = media::CreateRtpUnpacker(names[data[0] % 4]);
    size_t pos = 1;
    while (pos + 2 <= size) {
        const size_t length = (data[pos] << 8) | data[pos + 1];
        pos += 2;
        const size_t take = length < size - pos ? length : size - pos;
        unpacker->Feed(data + pos, take);
        pos += take;
    }
    unpacker->Flush();
    media::AccessUnit unit;
    while (unpacker->Pull(unit)) {
        if (unit.data.empty())
            __builtin_trap();
    }
    return 0;
}
