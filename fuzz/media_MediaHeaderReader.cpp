#include <cstring>

#include "media/MediaHeaderReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MediaHeader header;
    if (media::ReadMediaHeader(data, size, header)) {
        uint8_t image[MEDIA_HEADER_SIZE];
        media::WriteMediaHeader(header, image);
        // A header that was read writes back to the bytes it came from.
        if (std::memcmp(image, data, MEDIA_HEADER_SIZE) != 0)
            __builtin_trap();
    }
    return 0;
}
