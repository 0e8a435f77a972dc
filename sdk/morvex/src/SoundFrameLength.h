// How long a coded sound frame plays, read from the frame itself where its codec says: frames
// that share one stamped packet follow each other at this length.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvex {

// The length in 90 kHz ticks of one demuxed or tapped sound frame of `audioCodec` (an AudioCodec
// code of the media header); `headerRate` stands in where the frame names no rate. 0 when the
// frame does not tell (an unknown codec, a damaged header).
int64_t SoundFrameTicks(uint16_t audioCodec, const uint8_t* data, std::size_t size,
                        uint32_t headerRate);

}  // namespace morvex
