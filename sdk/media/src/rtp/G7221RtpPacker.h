// RFC 5577 G.722.1: as many whole frames as fit one packet, concatenated without a payload
// header; each packet's time stamp is that of its first frame.
#pragma once

#include "media/rtp/RtpPacker.h"

namespace media {

class G7221RtpPacker : public RtpPacker {
public:
    // `frameSize`: 60 or 80 bytes (see G7221FrameSize).
    G7221RtpPacker(const RtpPackerConfig& config, std::size_t frameSize)
        : RtpPacker(config), m_frameSize(frameSize)
    {
    }
    // `unit`: one or more whole frames; false when its size is not a multiple of the frame size.
    bool Feed(const AccessUnit& unit) override;

private:
    const std::size_t m_frameSize;
};

}  // namespace media
