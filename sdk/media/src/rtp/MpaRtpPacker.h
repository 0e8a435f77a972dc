// RFC 2250 3.5 MPEG audio (payload type 14, 90 kHz clock): behind a 4-byte header (16 zero bits,
// then the byte offset of the payload in its frame) a packet carries a whole unit when it fits,
// otherwise one fragment of it; the fragments of a unit share its time stamp.
#pragma once

#include "media/rtp/RtpPacker.h"

namespace media {

class MpaRtpPacker : public RtpPacker {
public:
    using RtpPacker::RtpPacker;
    // `unit`: one MPEG audio frame, or several whole frames that fit one packet together.
    bool Feed(const AccessUnit& unit) override;
};

}  // namespace media
