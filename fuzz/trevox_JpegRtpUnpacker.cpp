// The RTP JPEG unpacker of the conversion layer over packets cut from the input: each packet is a
// 2-byte big-endian length and its bytes.
#include <cstddef>
#include <cstdint>

#include "input/JpegRtpUnpacker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    trevox::JpegRtpUnpacker unpacker;
    size_t pos = 0;
    while (pos + 2 <= size) {
        const size_t length = (data[pos] << 8) | data[pos + 1];
        pos += 2;
        const size_t take = length < size - pos ? length : size - pos;
        unpacker.Feed(data + pos, take);
        pos += take;
    }
    unpacker.Flush();
    media::AccessUnit unit;
    while (unpacker.Pull(unit)) {
        // A joined picture starts with its rebuilt start-of-image marker.
        if (unit.data.size() < 2 || unit.data[0] != 0xFF || unit.data[1] != 0xD8)
            __builtin_trap();
    }
    return 0;
}
