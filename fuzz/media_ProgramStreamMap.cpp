// The stream-map reader over arbitrary bytes taken as the start of a program stream.
#include "media/ps/ProgramStreamMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    media::ProgramStreamMap map;
    if (media::FindProgramStreamMap(data, size, map) && map.entries.size() * 4 > size)
        __builtin_trap();
    return 0;
}
