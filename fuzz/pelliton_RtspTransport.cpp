// A SETUP's Transport header as a player sends it: no crash, and what is accepted stays within what
// the server can answer (a port pair within 16 bits, a channel pair within one byte).
#include <cstddef>
#include <cstdint>
#include <string>

#include "proto/RtspTransport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string header(reinterpret_cast<const char*>(data), size);
    const pelliton::RtspTransport transport = pelliton::ParseRtspTransport(header);
    if (!transport.valid)
        return 0;
    const int limit = transport.interleaved ? 255 : 65535;
    // A pair that was never given stays -1; a given one lies within the limit.
    for (const int value : {transport.firstPort, transport.secondPort}) {
        if (value < -1 || value > limit)
            __builtin_trap();
    }
    if ((transport.firstPort < 0) != (transport.secondPort < 0))
        __builtin_trap();
    return 0;
}
