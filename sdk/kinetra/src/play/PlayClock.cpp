#include "play/PlayClock.h"

namespace kinetra {
namespace {

// A picture this late is shown at once and the schedule restarts from it, so one slow picture
// does not make the next ones race to catch up.
constexpr auto kMaxLate = std::chrono::milliseconds(300);
// A picture due this far ahead means the time stamps jumped; waiting for it would freeze the play.
constexpr auto kMaxEarly = std::chrono::seconds(2);

}  // namespace

PlayClock::Clock::time_point PlayClock::Due(int64_t stampMs, double speed, bool reverse)
{
    const Clock::time_point now = Clock::now();
    if (m_anchored) {
        const int64_t elapsedMs = reverse ? m_anchorStamp - stampMs : stampMs - m_anchorStamp;
        const auto due = m_anchorTime + std::chrono::microseconds(
                                            static_cast<int64_t>(elapsedMs * 1000.0 / speed));
        if (due + kMaxLate >= now && due <= now + kMaxEarly) {
            return due;
        }
    }
    m_anchored = true;
    m_anchorTime = now;
    m_anchorStamp = stampMs;
    return now;
}

}  // namespace kinetra
