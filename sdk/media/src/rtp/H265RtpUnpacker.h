// RFC 7798 depacketisation without DONL (sprop-max-don-diff 0): single NAL unit packets,
// aggregation packets and fragmentation units. PACI packets are refused.
#pragma once

#include "rtp/NalRtpUnpacker.h"

namespace media {

class H265RtpUnpacker : public NalRtpUnpacker {
public:
    H265RtpUnpacker();

private:
    unsigned NalType(const uint8_t* header) const override;
    bool IsKeyNal(unsigned type) const override;
    bool IsSingleNalType(unsigned type) const override;
    void RebuildHeader(const uint8_t* payloadHeader, unsigned type, uint8_t* out) const override;
};

}  // namespace media
