/*
 * Cuts samples into packets of at most MaxPayload() bytes; at one byte per sample the byte offset
 * is also the time stamp offset, so a limit of 160 sends 400 bytes at 0, 160 and 320.
 */
#include "rtp/G711RtpPacker.h"

#include <algorithm>

namespace media {

bool G711RtpPacker::Feed(const AccessUnit& unit)
{
    if (unit.data.empty() || MaxPayload() == 0)
        return false;
    for (std::size_t pos = 0; pos < unit.data.size(); pos += MaxPayload()) {
        const std::size_t piece = std::min(MaxPayload(), unit.data.size() - pos);
        EmitPacket(false, unit.timestamp + static_cast<uint32_t>(pos), unit.data.data() + pos,
                   piece);
    }
    return true;
}

}  // namespace media
