#include "rtp/G711RtpUnpacker.h"

#include <utility>

namespace media {

bool G711RtpUnpacker::OnPacket(const RtpPacket& packet, bool /*lostBefore*/)
{
    if (packet.payloadSize == 0)
        return Refuse(packet, "empty G.711 payload");
    AccessUnit unit;
    unit.data.assign(packet.payload, packet.payload + packet.payloadSize);
    unit.timestamp = packet.timestamp;
    unit.keyFrame = true;
    Emit(std::move(unit));
    return true;
}

}  // namespace media
