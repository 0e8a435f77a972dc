#include "play/PlayClock.h"

#include <algorithm>
#include <cstdlib>

#include "play/StampJump.h"

namespace kinetra {
namespace {

// A picture later than half the time between it and the one before is shown at once and the
// schedule restarts from it: racing to catch up would hand the surface pictures faster than it
// shows them, and it would show only the last of each race. The bounds
// keep the usual jitter of waking up from restarting a fast play, and cap the wait for a picture
// after a gap in the time stamps.
constexpr auto kMinLate = std::chrono::milliseconds(20);
constexpr auto kMaxLate = std::chrono::milliseconds(300);
}  // namespace

PlayClock::Clock::time_point PlayClock::Due(int64_t stampMs, double speed, bool reverse)
{
    const Clock::time_point now = Clock::now();
    const int64_t stepMs = std::abs(stampMs - m_lastStamp);
    m_lastStamp = stampMs;
    // Jumped stamps are not waited out, not even the fraction of them a high speed leaves: the
    // schedule restarts at the picture after the jump.
    if (m_anchored && stepMs <= kStampJumpMs) {
        const int64_t elapsedMs = reverse ? m_anchorStamp - stampMs : stampMs - m_anchorStamp;
        const auto due = m_anchorTime + std::chrono::microseconds(
                                            static_cast<int64_t>(elapsedMs * 1000.0 / speed));
        const auto maxLate = std::clamp<Clock::duration>(
            std::chrono::microseconds(static_cast<int64_t>(stepMs * 500.0 / speed)), kMinLate,
            kMaxLate);
        if (due + maxLate >= now) {
            return due;
        }
    }
    m_anchored = true;
    m_anchorTime = now;
    m_anchorStamp = stampMs;
    return now;
}

}  // namespace kinetra
