// The ADTS header reader over arbitrary bytes, as a recording's sound frame, and the
// configuration made from what it read.
#include "media/aac/AacConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::AdtsHeader header;
    if (media::ReadAdtsHeader(data, size, header) && header.headerSize <= size)
        media::AudioSpecificConfig(header);
    return 0;
}
