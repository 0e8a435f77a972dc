// RFC 5577 G.722.1: every packet's payload is one unit of whole frames.
#pragma once

#include <cstddef>

#include "media/rtp/RtpUnpacker.h"

namespace media {

class G7221RtpUnpacker : public RtpUnpacker {
public:
    // `frameSize`: 60 or 80 bytes; 0 when the bit rate is not known, and either size is taken.
    explicit G7221RtpUnpacker(std::size_t frameSize) : m_frameSize(frameSize) {}

private:
    bool OnPacket(const RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override {}
    bool WholeFrames(std::size_t size) const;

    const std::size_t m_frameSize;
};

}  // namespace media
