// What the G.722.1 packer and unpacker share (RFC 5577): 20 ms frames at a 16000 Hz clock, of
// 60 bytes at 24000 bit/s and 80 bytes at 32000 bit/s.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

constexpr uint32_t G7221_FRAME_SAMPLES = 320;

// The frame size of a "bitrate" format parameter; 0 for a rate that 16000 Hz does not use.
inline std::size_t G7221FrameSize(uint32_t bitRate)
{
    return bitRate == 24000 || bitRate == 32000 ? bitRate / 400 : 0;
}

}  // namespace media
