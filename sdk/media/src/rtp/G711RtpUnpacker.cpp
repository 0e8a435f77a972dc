/*
 * Hands on each non-empty payload whole; packets stand alone, so a loss before one needs no
 * handling.
 */
#include "rtp/G711RtpUnpacker.h"

namespace media {

bool G711RtpUnpacker::OnPacket(const RtpPacket& packet, bool /*lostBefore*/)
{
    if (packet.payloadSize == 0)
        return Refuse(packet, "empty G.711 payload");
    EmitPayload(packet);
    return true;
}

}  // namespace media
