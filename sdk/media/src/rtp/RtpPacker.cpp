/*
 * Queues finished RTP packets for the codec packers. Their Feed calls EmitPacket, which puts the
 * RTP header in front, and the caller then takes packets out with Pull in the same order until it
 * returns false.
 */
#include "media/rtp/RtpPacker.h"

#include <utility>

#include "media/rtp/RtpPacket.h"

namespace media {

RtpPacker::RtpPacker(const RtpPackerConfig& config)
    : m_config(config), m_sequence(config.firstSequence)
{
}

bool RtpPacker::Pull(std::vector<uint8_t>& packet)
{
    if (m_ready.empty())
        return false;
    packet = std::move(m_ready.front());
    m_ready.pop_front();
    return true;
}

void RtpPacker::EmitPacket(bool marker, uint32_t timestamp, const uint8_t* payload,
                           std::size_t size)
{
    EmitPacket(marker, timestamp, {}, payload, size);
}

void RtpPacker::EmitPacket(bool marker, uint32_t timestamp, const std::vector<uint8_t>& head,
                           const uint8_t* body, std::size_t bodySize)
{
    std::vector<uint8_t> packet;
    packet.reserve(RTP_HEADER_SIZE + head.size() + bodySize);
    // The sequence number advances by one per packet, across access units too, since receivers
    // detect losses by gaps in it.
    AppendRtpHeader(packet, m_config.payloadType, marker, m_sequence++, timestamp, m_config.ssrc);
    packet.insert(packet.end(), head.begin(), head.end());
    packet.insert(packet.end(), body, body + bodySize);
    m_ready.push_back(std::move(packet));
}

}  // namespace media
