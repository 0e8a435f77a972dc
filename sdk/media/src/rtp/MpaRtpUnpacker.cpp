/*
 * Rebuilds MPEG audio units from RTP packets, guided by the byte offset in the payload header.
 * OnPacket starts a unit at offset 0 and appends later pieces to m_unit; EmitCollected and
 * DropCollected are the two ways to end it, and both leave the object idle. m_collecting tells a
 * unit in progress from none.
 */
#include "rtp/MpaRtpUnpacker.h"

#include <utility>

#include "rtp/MpaPayload.h"

namespace media {

bool MpaRtpUnpacker::OnPacket(const RtpPacket& packet, bool lostBefore)
{
    if (packet.payloadSize <= MPA_HEADER_SIZE)
        return Refuse(packet, "MPEG audio payload without data");
    if (packet.payload[0] != 0 || packet.payload[1] != 0)
        return Refuse(packet, "MPEG audio header bits that must be zero are set");
    // Bytes 05 74 give offset 1396, so m_unit must hold exactly 1396 bytes by then.
    const std::size_t offset = static_cast<std::size_t>(packet.payload[2] << 8 | packet.payload[3]);
    const uint8_t* data = packet.payload + MPA_HEADER_SIZE;
    const std::size_t size = packet.payloadSize - MPA_HEADER_SIZE;
    if (offset == 0) {
        // After a loss the unit collected so far may miss its last fragments.
        lostBefore ? DropCollected() : EmitCollected();
        m_collecting = true;
        m_unit.timestamp = packet.timestamp;
        m_unit.keyFrame = true;
        m_unit.data.assign(data, data + size);
        return true;
    }
    // A continuation must follow its unit's last byte without a lost packet between.
    if (lostBefore || !m_collecting || packet.timestamp != m_unit.timestamp ||
        offset != m_unit.data.size()) {
        // This also clears m_collecting, so later pieces of the same unit are refused until a
        // packet with offset 0 arrives.
        DropCollected();
        return Refuse(packet, "MPEG audio fragment without the packets before it");
    }
    m_unit.data.insert(m_unit.data.end(), data, data + size);
    return true;
}

void MpaRtpUnpacker::EmitCollected()
{
    if (m_collecting)
        Emit(std::move(m_unit));
    m_collecting = false;
    m_unit = AccessUnit();
}

void MpaRtpUnpacker::DropCollected()
{
    if (m_collecting)
        CountDropped();
    m_collecting = false;
    m_unit = AccessUnit();
}

}  // namespace media
