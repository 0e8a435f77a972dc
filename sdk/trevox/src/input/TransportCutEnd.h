// Where the end of a transport stream (ISO/IEC 13818-1) cuts a PES packet short: a recording
// whose writer stopped mid-picture ends with part of a picture, which a general demuxer hands on
// as if it were whole. Pure function, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace trevox {

// The PIDs whose last PES packet the end of the stream cuts: those of a last TS packet cut short
// that continues a PES packet, and those whose last PES packet declares more bytes than follow
// it. `tail` holds the stream's last bytes, starting anywhere; empty when they show no packet
// structure.
std::vector<uint16_t> TransportCutPids(const uint8_t* tail, size_t size);

}  // namespace trevox
