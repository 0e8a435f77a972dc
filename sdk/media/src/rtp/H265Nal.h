// NAL unit type numbers of H.265 (7.4.2.2) and its RTP payload format (RFC 7798 4.4).
#pragma once

#include <cstdint>

namespace media {

constexpr unsigned H265_NAL_BLA_W_LP = 16;
constexpr unsigned H265_NAL_RSV_IRAP_23 = 23;
constexpr unsigned H265_NAL_VPS = 32;
constexpr unsigned H265_NAL_SPS = 33;
constexpr unsigned H265_NAL_PPS = 34;
constexpr unsigned H265_NAL_PREFIX_SEI = 39;
constexpr unsigned H265_NAL_SUFFIX_SEI = 40;
constexpr unsigned H265_AP = 48;
constexpr unsigned H265_FU = 49;

inline unsigned H265NalType(const uint8_t* header)
{
    return (header[0] >> 1) & 0x3F;
}

}  // namespace media
