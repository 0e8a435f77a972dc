// RFC 3551 4.5.14 (PCMU, PCMA): samples split into packets, the time stamp advancing by one per
// sample (byte).
#pragma once

#include "media/rtp/RtpPacker.h"

namespace media {

class G711RtpPacker : public RtpPacker {
public:
    using RtpPacker::RtpPacker;
    bool Feed(const AccessUnit& unit) override;
};

}  // namespace media
