/*
 * Supplies the H.264 part of NalRtpUnpacker: reading and classifying unit types, and restoring the
 * header of a fragmented unit.
 */
#include "rtp/H264RtpUnpacker.h"

#include "rtp/H264Nal.h"

namespace media {

H264RtpUnpacker::H264RtpUnpacker() : NalRtpUnpacker({1, H264_STAP_A, H264_FU_A, 0x1F}) {}

unsigned H264RtpUnpacker::NalType(const uint8_t* header) const
{
    return H264NalType(header);
}

bool H264RtpUnpacker::IsKeyNal(unsigned type) const
{
    return type == H264_NAL_IDR;
}

bool H264RtpUnpacker::IsSingleNalType(unsigned type) const
{
    // Types from 24 on are left to the payload format's own packets, such as STAP-A and FU-A.
    return type >= 1 && type <= 23;
}

void H264RtpUnpacker::RebuildHeader(const uint8_t* payloadHeader, unsigned type, uint8_t* out) const
{
    // Reverses the packer's split: 0x7C with type 5 gives 0x65.
    out[0] = static_cast<uint8_t>((payloadHeader[0] & 0xE0) | type);
}

}  // namespace media
