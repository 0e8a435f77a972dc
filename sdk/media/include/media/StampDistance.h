// The distance between two 90 kHz stamps of a transport or program stream, which count in 33 bits.
#pragma once

#include <cstdint>

namespace media {

// `distance` taken the shorter way round the 33-bit wrap. A demuxer may already have added a wrap
// to a stamp (relative to the first one it read, which makes a loop back to the start a jump of a
// whole wrap ahead): only the distance modulo 2^33 counts.
inline int64_t ShorterWay(int64_t distance)
{
    constexpr int64_t kWrap = int64_t{1} << 33;
    distance %= kWrap;
    if (distance >= kWrap / 2)
        return distance - kWrap;
    return distance < -kWrap / 2 ? distance + kWrap : distance;
}

}  // namespace media
