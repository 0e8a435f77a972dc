/*
 * Measures the time pictures cover: those before the first stamp are only counted, later ones are
 * placed by one LeapCutter and widen a single range, and LengthMs adds both up.
 */
#include "play/PictureSpan.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kinetra {

namespace {

constexpr double kTicksPerMs = 90.0;
constexpr int kPictures = 0;  // the kind LeapCutter places pictures as

}  // namespace

PictureSpan::PictureSpan(double frameRate)
    : m_fallbackStepMs(frameRate > 0 ? 1000.0 / frameRate : 40.0)
{
}

void PictureSpan::AddUnstamped()
{
    if (!m_leaps.Known(kPictures)) {
        ++m_unplaced;
        return;
    }
    Cover(m_leaps.Follow(kPictures, 0), 0);
}

void PictureSpan::Add(int64_t stamp, int64_t shown, int64_t length)
{
    const bool first = !m_leaps.Known(kPictures);
    bool leapt = false;
    const int64_t placed = m_leaps.Place(kPictures, stamp, length, leapt);
    const bool misplaced =
        shown != kNoStamp && std::abs(shown - stamp) > media::LeapCutter::kInterleaving;
    m_jumped = m_jumped || leapt || misplaced;
    // Starting the range at the first placed picture keeps the initial 0 from stretching it back
    // to time 0.
    if (first) {
        m_first = placed;
        m_end = placed;
    }
    Cover(placed, length);
}

void PictureSpan::Cover(int64_t placed, int64_t length)
{
    m_first = std::min(m_first, placed);
    m_end = std::max(m_end, placed + (length > 0 ? length : m_leaps.Step(kPictures)));
}

int64_t PictureSpan::LengthMs() const
{
    // At 25 pictures a second, 5 unplaced ones give 200 ms, and a range of 9000 ticks adds 100 ms.
    return std::llround(m_unplaced * m_fallbackStepMs +
                        static_cast<double>(m_end - m_first) / kTicksPerMs);
}

}  // namespace kinetra
