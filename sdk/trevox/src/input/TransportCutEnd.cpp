#include "input/TransportCutEnd.h"

#include <algorithm>
#include <map>

#include "input/TransportProgramMap.h"

namespace trevox {
namespace {

constexpr size_t kPesHeadBytes = 6;  // start code, stream id and PES_packet_length
constexpr size_t kHeaderBytes = 4;

// The first offset from which every 188th byte to the end is a sync byte, over at least two
// packets; `size` when there is none.
size_t Alignment(const uint8_t* tail, size_t size)
{
    for (size_t first = 0; first < kTsPacketSize && first + kTsPacketSize < size; ++first) {
        bool aligned = true;
        for (size_t at = first; at < size && aligned; at += kTsPacketSize) {
            aligned = tail[at] == kTsSync;
        }
        if (aligned) {
            return first;
        }
    }
    return size;
}

uint16_t PidOf(const uint8_t* packet)
{
    return static_cast<uint16_t>(((packet[1] & 0x1F) << 8) | packet[2]);
}

bool StartsUnit(const uint8_t* packet)
{
    return (packet[1] & 0x40) != 0;
}

// Where the payload of a whole packet starts; kTsPacketSize without one.
size_t PayloadStart(const uint8_t* packet)
{
    const int control = (packet[3] >> 4) & 3;
    if (control == 0 || control == 2) {
        return kTsPacketSize;
    }
    const size_t start = control == 3 ? kHeaderBytes + 1 + packet[4] : kHeaderBytes;
    return std::min(start, kTsPacketSize);
}

}  // namespace

std::vector<uint16_t> TransportCutPids(const uint8_t* tail, size_t size)
{
    // The bytes a PID's PES packet still declares; absent while unknown (a packet begun before
    // the tail, or one of unbounded length).
    std::map<uint16_t, int64_t> missing;
    std::vector<uint16_t> cut;
    size_t at = Alignment(tail, size);
    for (; at + kTsPacketSize <= size; at += kTsPacketSize) {
        const uint8_t* packet = tail + at;
        const uint16_t pid = PidOf(packet);
        const size_t start = PayloadStart(packet);
        const auto payload = static_cast<int64_t>(kTsPacketSize - start);
        if (StartsUnit(packet)) {
            missing.erase(pid);
            const uint8_t* pes = packet + start;
            const bool isPes = kTsPacketSize - start >= kPesHeadBytes && pes[0] == 0 &&
                               pes[1] == 0 && pes[2] == 1;
            const int64_t length = isPes ? (pes[4] << 8) | pes[5] : 0;
            if (length > 0) {
                missing[pid] = length + static_cast<int64_t>(kPesHeadBytes) - payload;
            }
        } else if (missing.count(pid) != 0) {
            missing[pid] -= payload;
        }
    }
    // A last packet cut short is dropped whole by a demuxer: the PES packet it continues loses
    // its end, while one it starts is lost altogether.
    if (at < size && size - at >= kHeaderBytes && !StartsUnit(tail + at)) {
        cut.push_back(PidOf(tail + at));
    }
    for (const auto& [pid, bytes] : missing) {
        if (bytes > 0 && std::find(cut.begin(), cut.end(), pid) == cut.end()) {
            cut.push_back(pid);
        }
    }
    return cut;
}

}  // namespace trevox
