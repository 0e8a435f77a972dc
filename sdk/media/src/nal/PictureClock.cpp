#include "media/nal/PictureClock.h"

#include <algorithm>

namespace media {

namespace {
constexpr int64_t kDefaultFrame = 3600;  // 25 frames a second at 90 kHz
constexpr int64_t kRestartGap = 90000;   // a second at 90 kHz
}  // namespace

int64_t PictureClock::FrameStep(int64_t perFrame) const
{
    return m_ticksPerCount > 0 ? m_ticksPerCount * perFrame : kDefaultFrame;
}

int64_t PictureClock::Presentation(const std::optional<PictureOrder::Count>& count, int64_t pts,
                                   int64_t frameStep)
{
    if (!count)
        return pts;
    m_perFrame = count->perFrame;
    // Frames count the codec's usual distance apart until the stream shows otherwise.
    const int64_t perCount = m_ticksPerCount > 0 ? m_ticksPerCount : frameStep / count->perFrame;
    const bool samePeriod = m_anchor && m_anchor->count.period == count->period;
    if (pts == kNoTime && m_anchor) {
        // The first picture of a period follows every picture before it: one frame after the
        // latest of them.
        pts = samePeriod ? m_anchor->pts + (count->order - m_anchor->count.order) * perCount
                         : m_latestPts + count->perFrame * perCount;
    } else if (pts != kNoTime && samePeriod && count->order != m_anchor->count.order) {
        const int64_t measured = (pts - m_anchor->pts) / (count->order - m_anchor->count.order);
        if (measured > 0)
            m_ticksPerCount = measured;
    }
    if (pts == kNoTime)
        return pts;
    m_anchor = Anchor{pts, *count};
    m_latestPts = std::max(m_latestPts, pts);
    return pts;
}

int64_t PictureClock::Decoding(const uint8_t* annexB, std::size_t size, int64_t pts)
{
    // The counts show the time per frame.
    Presentation(Read(annexB, size), pts, FrameStep(m_perFrame));
    return DecodingOf(pts, FrameStep(m_perFrame));
}

int64_t PictureClock::DecodingOf(int64_t pts, int64_t step)
{
    if (m_lastDts != kNoTime && pts < m_lastDts - kRestartGap)
        m_shown.clear();
    if (m_shown.empty()) {
        // As if the pictures before the first had been shown a frame apart: decode times step
        // evenly from the start.
        for (std::size_t back = m_reorder; back > 0; --back)
            m_shown.push_back(pts - static_cast<int64_t>(back) * step);
        m_lastDts = kNoTime;
    }
    // A picture is decoded when the earliest of the latest `m_reorder` + 1 presentation times
    // is due; a picture shown before all of them was reordered further, and widens the window.
    if (m_shown.size() > m_reorder && pts < m_shown.front())
        ++m_reorder;
    m_shown.insert(std::upper_bound(m_shown.begin(), m_shown.end(), pts), pts);
    while (m_shown.size() > m_reorder + 1)
        m_shown.erase(m_shown.begin());
    int64_t dts = m_shown.front();
    if (m_lastDts != kNoTime && dts <= m_lastDts)
        dts = m_lastDts + 1;
    m_lastDts = dts;
    return dts;
}

}  // namespace media
