// RFC 6184 depacketisation in non-interleaved mode: single NAL unit packets, STAP-A and FU-A.
// STAP-B, MTAP and FU-B belong to the interleaved mode and are refused.
#pragma once

#include "rtp/NalRtpUnpacker.h"

namespace media {

class H264RtpUnpacker : public NalRtpUnpacker {
public:
    H264RtpUnpacker();

private:
    unsigned NalType(const uint8_t* header) const override;
    bool IsKeyNal(unsigned type) const override;
    bool IsSingleNalType(unsigned type) const override;
    void RebuildHeader(const uint8_t* payloadHeader, unsigned type, uint8_t* out) const override;
};

}  // namespace media
