#include "ReadAhead.h"

#include <algorithm>

namespace ravlink {

namespace {
// A step between stamps longer than this is no media time: a clock that restarted or jumped.
constexpr double kLongestStep = 10.0;
}  // namespace

ReadAhead::Clock::duration ReadAhead::Read(double stampSeconds)
{
    const Clock::time_point now = Clock::now();
    if (!m_started) {
        m_started = true;
        m_start = now;
        m_lastStamp = stampSeconds;
        return Clock::duration::zero();
    }
    const double step = stampSeconds - m_lastStamp;
    if (step > 0 && step <= kLongestStep)
        m_mediaSeconds += step;
    // Interleaved streams go back and forth a little; only media time that was new counts.
    if (step > 0 || -step > kLongestStep)
        m_lastStamp = stampSeconds;
    const auto media =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_mediaSeconds));
    return std::max(Clock::duration::zero(), media - (now - m_start));
}

}  // namespace ravlink
