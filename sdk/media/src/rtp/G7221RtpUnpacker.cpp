/*
 * Hands on a payload as one unit if it is a whole number of frames; no state is kept, so losses
 * need no handling.
 */
#include "rtp/G7221RtpUnpacker.h"

#include "rtp/G7221Payload.h"

namespace media {

bool G7221RtpUnpacker::WholeFrames(std::size_t size) const
{
    if (size == 0)
        return false;
    if (m_frameSize != 0)
        return size % m_frameSize == 0;
    // At an unknown rate 120 and 160 bytes pass, 100 do not.
    return size % G7221FrameSize(24000) == 0 || size % G7221FrameSize(32000) == 0;
}

bool G7221RtpUnpacker::OnPacket(const RtpPacket& packet, bool /*lostBefore*/)
{
    if (!WholeFrames(packet.payloadSize))
        return Refuse(packet, "G.722.1 payload of no whole number of frames");
    EmitPayload(packet);
    return true;
}

}  // namespace media
