// A device's live stream as the layer packages it: the input's first two bytes (big-endian) give
// the length of a session description, then come RTP packets, each a medium index byte, a 2-byte
// big-endian length and its bytes. What comes out is our program stream from its first byte on.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "stream/StreamPackager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2) {
        return 0;
    }
    size_t pos = 2;
    const size_t sdpLength = std::min<size_t>((data[0] << 8) | data[1], size - pos);
    media::SdpInfo info{};
    media::ParseSdp(reinterpret_cast<const char*>(data + pos), sdpLength, &info);
    pos += sdpLength;
    pamiro::StreamPackager packager(info);
    if (packager.Header().magic != MAGIC_MEDIA_HEADER) {
        __builtin_trap();
    }
    std::vector<uint8_t> out;
    int64_t nowUs = 0;
    while (pos + 3 <= size) {
        const size_t medium = data[pos] % 2;
        const size_t length = (data[pos + 1] << 8) | data[pos + 2];
        pos += 3;
        const size_t take = std::min(length, size - pos);
        const size_t before = out.size();
        packager.Feed(medium, data + pos, take, nowUs += 20000, out);
        if (out.size() > before &&
            (out.size() < before + 4 || out[before] != 0 || out[before + 1] != 0 ||
             out[before + 2] != 1 || out[before + 3] != 0xBA)) {
            __builtin_trap();
        }
        pos += take;
    }
    return 0;
}
