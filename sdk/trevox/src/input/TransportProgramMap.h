// Finds the program map of a transport stream (ISO/IEC 13818-1 2.4.4.8) in its first bytes: each
// elementary stream's PID and stream type, which name the recorders' private codecs that a general
// demuxer does not know. Pure function, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevox {

// A transport stream's packets: this many bytes, the first the sync byte.
constexpr size_t kTsPacketSize = 188;
constexpr uint8_t kTsSync = 0x47;

struct TransportStreamEntry {
    uint16_t pid;
    uint8_t streamType;
};

// False when no whole program map is found in `data`.
bool FindTransportProgramMap(const uint8_t* data, size_t size,
                             std::vector<TransportStreamEntry>& out);

}  // namespace trevox
