// RFC 3551 4.5.14 (PCMU, PCMA): every packet's payload is one unit of 8-bit samples.
#pragma once

#include "media/rtp/RtpUnpacker.h"

namespace media {

class G711RtpUnpacker : public RtpUnpacker {
private:
    bool OnPacket(const RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override {}
};

}  // namespace media
