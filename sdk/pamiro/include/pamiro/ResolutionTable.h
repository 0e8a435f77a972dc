// The devices' resolution codes (configuration 1040) with the video standard (configuration 1002):
// one table, read both ways, so that a size the layer reports maps back to the same size.
// Pure functions, any thread.
#pragma once

#include <cstdint>

namespace pamiro {

constexpr int32_t kStandard480Lines = 1;
constexpr int32_t kStandard576Lines = 2;

// The picture size of a resolution code. Codes whose size depends on the video standard leave
// width and height as they were (and return false) when the standard is neither 1 nor 2.
bool SizeOfResolutionCode(int code, int32_t standard, int& width, int& height);

struct ResolutionCode {
    uint8_t code;
    int32_t standard;
};

// The code and standard that give exactly this size, preferring the lowest code; false for a size
// the table does not hold. The standard of a size that any standard gives is 1 for 480-line
// heights (480, 240, 120) and 2 otherwise.
bool ResolutionCodeOfSize(int width, int height, ResolutionCode& out);

}  // namespace pamiro
