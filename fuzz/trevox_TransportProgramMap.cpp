// The program-map reader of the conversion layer over the first bytes of a transport stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "input/TransportProgramMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<trevox::TransportStreamEntry> entries;
    if (trevox::FindTransportProgramMap(data, size, entries)) {
        for (const trevox::TransportStreamEntry& entry : entries) {
            if (entry.pid > 0x1FFF)
                __builtin_trap();
        }
    }
    return 0;
}
