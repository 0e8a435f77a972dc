// The packets of an MPEG-2 program stream (ISO/IEC 13818-1 2.5.3, 2.5.4, 2.4.3.6): writing pack
// headers, the system header, the stream map and PES packets, and measuring packets when reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/ps/PesPacket.h"

namespace media {

// Room for one PES packet's payload beside the longest header we write.
constexpr std::size_t PES_MAX_PAYLOAD = 65535 - 3 - 10;
constexpr int64_t NO_TIMESTAMP = -1;

struct PsStream {
    uint8_t streamId;
    uint8_t streamType;
};

// True when `p` starts 00 00 01 `id` (the caller guarantees 4 readable bytes).
inline bool IsStartCode(const uint8_t* p, uint8_t id)
{
    return p[0] == 0 && p[1] == 0 && p[2] == 1 && p[3] == id;
}

void AppendPackHeader(std::vector<uint8_t>& out, int64_t scr90k);
void AppendSystemHeader(std::vector<uint8_t>& out, const std::vector<PsStream>& streams);
void AppendStreamMap(std::vector<uint8_t>& out, const std::vector<PsStream>& streams);
// One PES packet; `pts`/`dts` NO_TIMESTAMP when absent (dts is written only beside a pts).
void AppendPes(std::vector<uint8_t>& out, uint8_t streamId, int64_t pts, int64_t dts,
               const uint8_t* payload, std::size_t size);

}  // namespace media
