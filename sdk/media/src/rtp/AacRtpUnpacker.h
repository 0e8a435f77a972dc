// RFC 3640 AAC-hbr depacketisation: AU headers (size, index or index delta) in front of one or
// more raw AAC frames, or one frame fragmented over packets that share its time stamp.
#pragma once

#include <vector>

#include "media/rtp/RtpCodecFactory.h"
#include "media/rtp/RtpUnpacker.h"

namespace media {

class AacRtpUnpacker : public RtpUnpacker {
public:
    explicit AacRtpUnpacker(const AacHbrParams& params) : m_params(params) {}

private:
    bool OnPacket(const RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override { DropFragment(); }

    bool UnpackFrames(const RtpPacket& packet, const std::vector<uint32_t>& sizes,
                      const uint8_t* data, std::size_t dataSize);
    bool UnpackFragment(const RtpPacket& packet, uint32_t frameSize, const uint8_t* data,
                        std::size_t dataSize);
    void DropFragment();

    const AacHbrParams m_params;
    AccessUnit m_fragment;  // the frame being rebuilt from fragments
    uint32_t m_fragmentSize = 0;
    bool m_inFragment = false;
};

}  // namespace media
