// The picture size in an H.264 sequence parameter set (ITU-T H.264 7.3.2.1.1). Pure function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

struct SpsSize {
    uint32_t width;
    uint32_t height;
};

// Parses one escaped SPS NAL unit (first byte the NAL header) and stores the displayed luma size:
// frame cropping applied, field-coded heights doubled. False, with 0 x 0 stored, for a unit that is
// not an SPS, ends early or holds values no decoder accepts.
bool ParseSps(const uint8_t* nal, std::size_t length, SpsSize* size);

}  // namespace media
