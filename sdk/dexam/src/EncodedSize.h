// The picture sizes the encoder takes, and the one it is given for a grabbed area when the caller
// leaves the size to the screen.
#pragma once

#include <cstdint>

namespace dexam {

constexpr uint32_t kMinSide = 16;
constexpr uint32_t kMaxSide = 4096;

// Whether the encoder takes this picture size: even sides within the bounds.
bool EncodableSize(uint32_t width, uint32_t height);
// A grabbed area's own size, scaled down to fit the largest side when it is larger, with odd
// sides made even and none below the smallest.
void FitToEncoder(uint32_t& width, uint32_t& height);

}  // namespace dexam
