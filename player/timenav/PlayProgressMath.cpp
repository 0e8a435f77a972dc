/*
 * Converts between progress and slider units by multiplying first and dividing last, so results
 * round down and a zero divisor gives 0.
 */
#include "PlayProgressMath.h"

namespace playprogress {

uint32_t ValueOfSeconds(uint32_t played, uint32_t total, uint32_t maximum)
{
    if (total == 0 || played > total)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(played) * maximum / total);
}

uint32_t ValueOfFrame(uint32_t current, uint32_t totalFrames, uint32_t maximum)
{
    if (totalFrames == 0)
        return 0;
    // Dividing by the last index lets the final frame reach `maximum`: frame 50 of 101 with
    // maximum 1000 gives 50 * 1000 / 100 = 500.
    const uint64_t last = totalFrames == 1 ? 1 : totalFrames - 1;
    if (current > last)
        return maximum;
    return static_cast<uint32_t>(static_cast<uint64_t>(current) * maximum / last);
}

uint32_t FrameOfValue(uint32_t totalFrames, uint32_t value, uint32_t span)
{
    if (span == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(totalFrames) * value / span);
}

uint32_t MarkOfFrame(uint32_t frame, uint32_t totalFrames, uint32_t span)
{
    if (totalFrames == 0)
        return 0;
    return static_cast<uint32_t>(static_cast<uint64_t>(span) * frame / totalFrames);
}

}  // namespace playprogress
