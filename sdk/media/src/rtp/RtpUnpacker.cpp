/*
 * Parses incoming RTP packets, detects gaps and hands each valid packet to the codec's OnPacket.
 * Completed access units wait in m_ready until Pull; Flush lets the codec class release what it
 * still holds.
 */
#include "media/rtp/RtpUnpacker.h"

#include <utility>

namespace media {

bool RtpUnpacker::Feed(const uint8_t* packet, std::size_t size)
{
    RtpPacket parsed;
    if (!ParseRtpPacket(packet, size, parsed)) {
        m_lastError = "not an RTP packet (" + std::to_string(size) + " bytes)";
        return false;
    }
    // Any number but the expected one counts as a loss, a repeated or late packet included. The
    // first packet has nothing to compare with.
    const bool lostBefore = m_haveSequence && parsed.sequence != m_nextSequence;
    m_haveSequence = true;
    // The cast makes 65535 be followed by 0.
    m_nextSequence = static_cast<uint16_t>(parsed.sequence + 1);
    return OnPacket(parsed, lostBefore);
}

bool RtpUnpacker::Pull(AccessUnit& unit)
{
    if (m_ready.empty())
        return false;
    unit = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

void RtpUnpacker::Flush()
{
    OnFlush();
}

void RtpUnpacker::Emit(AccessUnit&& unit)
{
    m_ready.push_back(std::move(unit));
}

void RtpUnpacker::EmitPayload(const RtpPacket& packet)
{
    AccessUnit unit;
    unit.data.assign(packet.payload, packet.payload + packet.payloadSize);
    unit.timestamp = packet.timestamp;
    unit.keyFrame = true;
    Emit(std::move(unit));
}

bool RtpUnpacker::Refuse(const RtpPacket& packet, const char* why)
{
    m_lastError = std::string(why) + " (sequence " + std::to_string(packet.sequence) + ")";
    return false;
}

}  // namespace media
