// How far a time stamp may move from where the pictures before it place it before the stamps count
// as jumped (a damaged header, a recorder's clock set): in the file's time, at any play speed.
// Longer than the gap between two pictures at a camera's slowest night rate.
#pragma once

#include <cstdint>

namespace kinetra {

constexpr int64_t kStampJumpMs = 2000;

}  // namespace kinetra
