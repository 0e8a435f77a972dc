// NAL unit type numbers of H.264 (7.4.1) and its RTP payload format (RFC 6184 5.2).
#pragma once

#include <cstdint>

namespace media {

constexpr unsigned H264_NAL_SLICE = 1;
constexpr unsigned H264_NAL_IDR = 5;
constexpr unsigned H264_NAL_SEI = 6;
constexpr unsigned H264_NAL_SPS = 7;
constexpr unsigned H264_NAL_PPS = 8;
constexpr unsigned H264_STAP_A = 24;
constexpr unsigned H264_FU_A = 28;

inline unsigned H264NalType(const uint8_t* header)
{
    return header[0] & 0x1F;
}

}  // namespace media
