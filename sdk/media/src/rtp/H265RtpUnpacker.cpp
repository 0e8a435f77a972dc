#include "rtp/H265RtpUnpacker.h"

#include "rtp/H265Nal.h"

namespace media {

H265RtpUnpacker::H265RtpUnpacker() : NalRtpUnpacker({2, H265_AP, H265_FU, 0x3F}) {}

unsigned H265RtpUnpacker::NalType(const uint8_t* header) const
{
    return H265NalType(header);
}

bool H265RtpUnpacker::IsKeyNal(unsigned type) const
{
    return type >= H265_NAL_BLA_W_LP && type <= H265_NAL_RSV_IRAP_23;
}

bool H265RtpUnpacker::IsSingleNalType(unsigned type) const
{
    return type <= 47;
}

void H265RtpUnpacker::RebuildHeader(const uint8_t* payloadHeader, unsigned type, uint8_t* out) const
{
    // RFC 7798 4.4.3: F and LayerId from the payload header, the type from the FU header.
    out[0] = static_cast<uint8_t>((payloadHeader[0] & 0x81) | (type << 1));
    out[1] = payloadHeader[1];
}

}  // namespace media
