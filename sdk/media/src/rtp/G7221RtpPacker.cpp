/*
 * Spreads a run of whole frames over packets without ever cutting a frame, which is why a packet
 * limit below one frame is refused.
 */
#include "rtp/G7221RtpPacker.h"

#include <algorithm>

#include "rtp/G7221Payload.h"

namespace media {

bool G7221RtpPacker::Feed(const AccessUnit& unit)
{
    const std::size_t size = unit.data.size();
    if (size == 0 || size % m_frameSize != 0 || MaxPayload() < m_frameSize)
        return false;
    // Rounded down to whole frames: a limit of 200 with 60-byte frames gives 180, so the second
    // packet is stamped 3 frames, or 960 samples, later.
    const std::size_t room = MaxPayload() / m_frameSize * m_frameSize;
    for (std::size_t pos = 0; pos < size; pos += room) {
        const std::size_t piece = std::min(room, size - pos);
        const auto framesBefore = static_cast<uint32_t>(pos / m_frameSize);
        EmitPacket(false, unit.timestamp + framesBefore * G7221_FRAME_SAMPLES,
                   unit.data.data() + pos, piece);
    }
    return true;
}

}  // namespace media
