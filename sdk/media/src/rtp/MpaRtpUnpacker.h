// RFC 2250 3.5 MPEG audio: a packet at offset 0 starts a unit (whole frames, or the first
// fragment of one); packets with the same time stamp and the next offset continue it. A unit comes
// out when the next one starts, or at Flush.
#pragma once

#include "media/rtp/RtpUnpacker.h"

namespace media {

class MpaRtpUnpacker : public RtpUnpacker {
private:
    bool OnPacket(const RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override { EmitCollected(); }

    void EmitCollected();
    void DropCollected();

    AccessUnit m_unit;
    bool m_collecting = false;
};

}  // namespace media
