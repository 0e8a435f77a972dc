// When a picture is due: the wall clock anchored at one picture's time stamp, run at the play
// speed, forward or backward. Re-anchors after Reset and when a picture is off the schedule (later
// than the step from the picture before it: a slow decoder or a busy machine) and when the stamps
// jump. Play thread only.
#pragma once

#include <chrono>
#include <cstdint>

namespace kinetra {

class PlayClock {
public:
    using Clock = std::chrono::steady_clock;

    void Reset() { m_anchored = false; }
    // `speed` is a factor (2 = twice as fast).
    Clock::time_point Due(int64_t stampMs, double speed, bool reverse);

private:
    bool m_anchored = false;
    Clock::time_point m_anchorTime;
    int64_t m_anchorStamp = 0;
    int64_t m_lastStamp = 0;  // of the picture asked about before
};

}  // namespace kinetra
