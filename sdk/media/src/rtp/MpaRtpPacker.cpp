/*
 * Splits an MPEG audio unit into RTP packets, putting each piece's byte offset in front of it so
 * that MpaRtpUnpacker can rejoin them.
 */
#include "rtp/MpaRtpPacker.h"

#include <algorithm>

#include "rtp/MpaPayload.h"

namespace media {

bool MpaRtpPacker::Feed(const AccessUnit& unit)
{
    const std::size_t size = unit.data.size();
    // The offset field is 16 bits wide: no frame reaches that size.
    if (size == 0 || size > MPA_MAX_UNIT_SIZE || MaxPayload() <= MPA_HEADER_SIZE)
        return false;
    const std::size_t room = MaxPayload() - MPA_HEADER_SIZE;
    for (std::size_t pos = 0; pos < size; pos += room) {
        const std::size_t piece = std::min(room, size - pos);
        // High byte first: if room is 1396, the second piece starts at 0x0574 and gets the bytes
        // 05 74.
        const std::vector<uint8_t> head = {0, 0, static_cast<uint8_t>(pos >> 8),
                                           static_cast<uint8_t>(pos)};
        EmitPacket(false, unit.timestamp, head, unit.data.data() + pos, piece);
    }
    return true;
}

}  // namespace media
