/*
 * Converts between picture numbers, stream time stamps and milliseconds along a line of knots. A
 * query finds the last knot at or before its number or stamp by binary search, then counts on from
 * there at the pace StepAfter gives. Times round down to the picture already begun, while stamps
 * round to the nearest one.
 */
#include "play/PictureTimeline.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/mathematics.h>
}

namespace kinetra {

PictureTimeline::PictureTimeline(std::vector<Knot> knots, AVRational timeBase, int64_t startPts,
                                 double frameRate)
    : m_knots(std::move(knots)), m_timeBase(timeBase), m_startPts(startPts)
{
    if (frameRate > 0 && timeBase.num > 0) {
        // Ticks per picture: a time base of 1/90000 at 25 pictures a second gives 3600.
        m_fallbackStep = timeBase.den / (timeBase.num * frameRate);
    }
    // The lookups index a knot without checking, so an empty list gets one, and its pictures run
    // at the fallback step.
    if (m_knots.empty()) {
        m_knots.push_back({0, startPts});
    }
}

std::vector<PictureTimeline::Knot> PictureTimeline::Thin(const std::vector<Knot>& knots)
{
    std::vector<Knot> kept;
    for (size_t i = 0; i < knots.size(); ++i) {
        const bool inner = i > 0 && i + 1 < knots.size();
        if (inner) {
            const Knot& a = kept.back();
            const Knot& b = knots[i];
            const Knot& c = knots[i + 1];
            // Equal steps in whole ticks: the knot adds nothing to the line.
            const int64_t left = (b.pts - a.pts) * static_cast<int64_t>(c.number - b.number);
            const int64_t right = (c.pts - b.pts) * static_cast<int64_t>(b.number - a.number);
            // Cross-multiplying compares the two paces without division: knots (0, 0), (10,
            // 36000), (20, 72000) give 360000 on both sides, so the middle one goes.
            if (left == right) {
                continue;
            }
        }
        kept.push_back(knots[i]);
    }
    return kept;
}

size_t PictureTimeline::SegmentOfNumber(uint32_t number) const
{
    auto it = std::upper_bound(m_knots.begin(), m_knots.end(), number,
                               [](uint32_t value, const Knot& k) { return value < k.number; });
    return it == m_knots.begin() ? 0 : static_cast<size_t>(std::prev(it) - m_knots.begin());
}

size_t PictureTimeline::SegmentOfPts(int64_t pts) const
{
    auto it = std::upper_bound(m_knots.begin(), m_knots.end(), pts,
                               [](int64_t value, const Knot& k) { return value < k.pts; });
    return it == m_knots.begin() ? 0 : static_cast<size_t>(std::prev(it) - m_knots.begin());
}

// The recursion goes back one knot at most, as the knot before the last has a successor.
double PictureTimeline::StepAfter(size_t i) const
{
    if (i + 1 < m_knots.size()) {
        const double step = static_cast<double>(m_knots[i + 1].pts - m_knots[i].pts) /
                            (m_knots[i + 1].number - m_knots[i].number);
        // Two pictures with one stamp (a muxer's rounding) give no rate.
        return step > 0 ? step : m_fallbackStep;
    }
    // Past the last knot the pictures go on at the rate of the last run.
    return i > 0 ? StepAfter(i - 1) : m_fallbackStep;
}

uint32_t PictureTimeline::NumberFrom(size_t i, int64_t pts, double lead) const
{
    const Knot& knot = m_knots[i];
    const double step = StepAfter(i);
    const double pictures = std::floor(static_cast<double>(pts - knot.pts) / step + lead);
    int64_t number = knot.number + static_cast<int64_t>(pictures);
    if (i + 1 < m_knots.size()) {
        // The count never passes the next knot, where another pace may begin.
        number = std::min<int64_t>(number, m_knots[i + 1].number);
    }
    return static_cast<uint32_t>(std::max<int64_t>(0, number));
}

int64_t PictureTimeline::PtsOf(uint32_t number) const
{
    const size_t i = SegmentOfNumber(number);
    const Knot& knot = m_knots[i];
    const double pictures = static_cast<double>(number) - knot.number;
    return knot.pts + std::llround(pictures * StepAfter(i));
}

int64_t PictureTimeline::MsOf(uint32_t number) const
{
    return av_rescale_q(PtsOf(number) - m_startPts, m_timeBase, AVRational{1, 1000});
}

uint32_t PictureTimeline::NumberAtMs(int64_t ms) const
{
    // Half a millisecond on, for stamps rounded to the time base.
    const int64_t pts = m_startPts + av_rescale_q(2 * ms + 1, AVRational{1, 2000}, m_timeBase);
    // At 30 pictures a second in 1/90000 ticks, picture 1 starts at 3000, which MsOf gives as 33
    // ms; the half millisecond turns 33 ms into 3015 ticks and so finds picture 1 again, where
    // 2970 would give picture 0.
    return NumberFrom(SegmentOfPts(pts), pts, 0);
}

uint32_t PictureTimeline::NumberOfPts(int64_t pts) const
{
    // With 3600 ticks a picture, 5399 ticks after the knot gives 1 and 5400 gives 2.
    return NumberFrom(SegmentOfPts(pts), pts, 0.5);
}

}  // namespace kinetra
