#include "engine/PacingClock.h"

#include <cstdlib>

PacingClock::Clock::duration PacingClock::Wait(uint32_t timeStamp, uint32_t presentationDelay,
                                               Clock::time_point now, uint32_t longestGapMs)
{
    // Pictures in display order may step back a little: only a large step either way is a jump.
    const int32_t step = static_cast<int32_t>(timeStamp - m_lastStamp);
    const bool jump = static_cast<uint32_t>(std::abs(static_cast<int64_t>(step))) >= longestGapMs;
    m_lastStamp = timeStamp;
    // Players draw the stream's line through the picture that goes out first, at its
    // presentation time: the clock starts with that instant, so the pictures after it go out at
    // their decoding times on the line and the sound at the instants it is shown.
    const uint32_t shown = timeStamp + presentationDelay;
    const bool restart = m_restart.exchange(false);
    if (!restart && jump) {
        // The stamps leapt, the media did not: the picture follows the one before by a picture's
        // time, as the pictures before it did.
        StartAt(timeStamp, m_lastDue + m_pictureTime);
    } else if (!restart && step > 0) {
        m_pictureTime = std::chrono::milliseconds(step);
    }
    if (restart || now - At(shown) > kMostBehind)
        StartAt(shown, now);
    m_lastDue = At(timeStamp);
    return m_lastDue > now ? m_lastDue - now : Clock::duration::zero();
}

void PacingClock::StartAt(uint32_t timeStamp, Clock::time_point due)
{
    m_startStamp = timeStamp;
    m_startTime = due;
}

PacingClock::Clock::time_point PacingClock::At(uint32_t timeStamp) const
{
    return m_startTime + std::chrono::milliseconds(static_cast<int32_t>(timeStamp - m_startStamp));
}

std::optional<PacingClock::Clock::time_point> PacingClock::Due(uint32_t timeStamp,
                                                               uint32_t longestGapMs) const
{
    const int32_t step = static_cast<int32_t>(timeStamp - m_lastStamp);
    if (m_restart || std::abs(static_cast<int64_t>(step)) >= longestGapMs)
        return std::nullopt;
    return At(timeStamp);
}
