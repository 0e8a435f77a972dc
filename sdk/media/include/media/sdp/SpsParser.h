// The picture size and the picture numbering of an H.264 sequence parameter set (ITU-T H.264
// 7.3.2.1.1). Pure functions.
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

// What a slice header needs from its SPS to be read up to its picture order count.
struct SpsPictureOrder {
    uint32_t spsId = 0;
    uint32_t log2MaxFrameNum = 4;
    uint32_t picOrderCntType = 0;
    uint32_t log2MaxPicOrderCntLsb = 4;  // for type 0
    bool frameMbsOnly = true;
    bool separateColourPlanes = false;
};

// Parses one escaped SPS NAL unit for its picture numbering; false for a unit that is not an SPS
// or ends early.
bool ParseSpsPictureOrder(const uint8_t* nal, std::size_t length, SpsPictureOrder* order);

}  // namespace media
