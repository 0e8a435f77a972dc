// RFC 3640 AAC-hbr packetisation: one raw AAC frame per packet behind a single 16-bit AU header
// (13-bit size, 3-bit index 0); a frame too large for one packet is fragmented, each fragment
// carrying the whole frame's size and the last one the marker bit.
#pragma once

#include "media/rtp/RtpPacker.h"

namespace media {

class AacRtpPacker : public RtpPacker {
public:
    using RtpPacker::RtpPacker;
    bool Feed(const AccessUnit& unit) override;
};

}  // namespace media
