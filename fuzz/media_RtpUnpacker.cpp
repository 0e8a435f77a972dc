// The RTP unpackers over packets cut from the input: the first byte picks the codec, then each
// packet is a 2-byte big-endian length and its bytes.
#include <cstddef>
#include <cstdint>

#include "media/rtp/RtpCodecFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char* const names[] = {"H264", "H265", "PCMU", "mpeg4-generic", "MPA", "G7221"};
    constexpr std::size_t kNames = sizeof names / sizeof names[0];
    if (size < 1)
        return 0;
    // G.722.1 with its frame size unknown, or at 24000 or 32000 bit/s.
    const uint32_t bitRates[] = {0, 24000, 32000};
    auto unpacker =
        media::CreateRtpUnpacker(names[data[0] % kNames], {}, bitRates[(data[0] / kNames) % 3]);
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
