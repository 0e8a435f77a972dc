// The arithmetic between a medium's progress and the progress slider's integer range. Every product
// is taken in 64 bits: a recording of more than 18.2 hours would overflow 32 bits and make the
// slider jump back. Any thread.
#pragma once

#include <cstdint>

namespace playprogress {

// The slider value of `played` seconds out of `total`; a played time past the total counts as 0,
// and so does a total of 0.
uint32_t ValueOfSeconds(uint32_t played, uint32_t total, uint32_t maximum);
// The slider value of frame `current` out of `totalFrames` (frames 0 to total - 1 span the range).
uint32_t ValueOfFrame(uint32_t current, uint32_t totalFrames, uint32_t maximum);
// The frame at slider `value` of a range `span` wide; 0 for an empty range.
uint32_t FrameOfValue(uint32_t totalFrames, uint32_t value, uint32_t span);
// The slider position of frame `frame` for the repeat marks; 0 without frames.
uint32_t MarkOfFrame(uint32_t frame, uint32_t totalFrames, uint32_t span);

}  // namespace playprogress
