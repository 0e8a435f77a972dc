// Network byte order reads for RTP and RTCP headers.
#pragma once

#include <cstdint>

namespace rtspcore {

inline uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

}  // namespace rtspcore
