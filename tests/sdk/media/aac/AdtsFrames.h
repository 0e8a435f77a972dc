// ADTS-framed AAC test frames, built field by field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace aactest {

// A frame of `length` bytes behind an ADTS header of the fields given (profile 1: AAC LC).
inline std::vector<uint8_t> AdtsFrame(unsigned profile, unsigned rateIndex, unsigned channels,
                                      bool crc, std::size_t length)
{
    std::vector<uint8_t> frame(length, 0);
    frame[0] = 0xFF;
    frame[1] = static_cast<uint8_t>(crc ? 0xF0 : 0xF1);
    frame[2] = static_cast<uint8_t>(profile << 6 | rateIndex << 2 | channels >> 2);
    frame[3] = static_cast<uint8_t>((channels & 3) << 6 | (length >> 11 & 3));
    frame[4] = static_cast<uint8_t>(length >> 3);
    frame[5] = static_cast<uint8_t>((length & 7) << 5 | 0x1F);
    frame[6] = 0xFC;
    return frame;
}

}  // namespace aactest
