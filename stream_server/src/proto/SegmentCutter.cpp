/*
 * Adds up picture lengths and decides at each key picture whether the segment ends. Open must come
 * first, since Picture measures stamp and arrival against those of the call before.
 */
#include "proto/SegmentCutter.h"

#include <algorithm>
#include <limits>

namespace pelliton {

namespace {
uint32_t Clamped(int64_t ms)
{
    return static_cast<uint32_t>(std::min<int64_t>(ms, std::numeric_limits<uint32_t>::max()));
}
}  // namespace

void SegmentCutter::Open(uint32_t stamp, int64_t arrivalMs)
{
    m_lastStamp = stamp;
    m_lastArrivalMs = arrivalMs;
    m_filledMs = 0;
    m_openedAtLeap = false;
}

std::optional<SegmentCutter::Cut> SegmentCutter::Picture(uint32_t stamp, bool key,
                                                         int64_t arrivalMs, int64_t targetMs)
{
    // Read across the wrap of the 32-bit stamps: a stamp below the last one went back.
    const int64_t step = static_cast<int32_t>(stamp - m_lastStamp);
    const int64_t arrived = std::max<int64_t>(0, arrivalMs - m_lastArrivalMs);
    bool leap = false;
    // This adds the length of the previous picture, known only now, so a key picture's own length
    // falls to the segment it opens.
    m_filledMs += PictureLength(step, arrived, &leap);
    m_lastStamp = stamp;
    m_lastArrivalMs = arrivalMs;
    if (!key)
        return std::nullopt;
    const bool full = m_filledMs >= targetMs;
    const bool leapEnds = leap && !m_openedAtLeap;
    if (!full && !leapEnds)
        return std::nullopt;
    const Cut cut{Clamped(m_filledMs), leap};
    m_filledMs = 0;
    m_openedAtLeap = leap;
    return cut;
}

int64_t SegmentCutter::PictureLength(int64_t step, int64_t arrivedMs, bool* leap)
{
    // With a 40 ms picture length, a step of 0 after 15 ms counts 15, and after 90 ms counts 40.
    if (step >= 0 && step < kShortestStepMs)
        return std::min(m_pictureMs, std::max(step, arrivedMs));
    *leap = step < 0 || step > kLongestStepMs || step > arrivedMs + kAheadOfArrivalMs;
    // A leap, such as a step of 3000 after 100 ms, leaves the believed length unchanged.
    if (!*leap)
        m_pictureMs = step;
    return m_pictureMs;
}

uint32_t SegmentCutter::FilledMs() const
{
    return Clamped(m_filledMs + m_pictureMs);
}

}  // namespace pelliton
