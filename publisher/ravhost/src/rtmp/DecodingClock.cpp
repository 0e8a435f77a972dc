#include "rtmp/DecodingClock.h"

#include <algorithm>
#include <iterator>

namespace ravhost {

namespace {
constexpr int64_t kDefaultInterval = 3600;  // one frame at 25 per second, in 90 kHz
}  // namespace

void DecodingClock::Push(Frame frame, std::vector<Frame>& out)
{
    m_pending.insert(frame.pts);
    m_held.push_back(std::move(frame));
    while (m_held.size() > kHeld)
        Release(out);
}

void DecodingClock::Flush(std::vector<Frame>& out)
{
    while (!m_held.empty())
        Release(out);
}

void DecodingClock::Release(std::vector<Frame>& out)
{
    Frame frame = std::move(m_held.front());
    m_held.pop_front();
    int64_t dts;
    if (m_released < kShift) {
        // The first frames reach back before the earliest picture by whole frame intervals.
        int64_t interval = kDefaultInterval;
        if (m_pending.size() >= 2)
            interval = std::max<int64_t>(1, *std::next(m_pending.begin()) - *m_pending.begin());
        dts = *m_pending.begin() - (kShift - m_released) * interval;
    } else {
        dts = *m_pending.begin();
        m_pending.erase(m_pending.begin());
    }
    ++m_released;
    // A stream reordered deeper than covered still gets valid times.
    dts = std::min(dts, frame.pts);
    if (m_lastDts != INT64_MIN)
        dts = std::max(dts, m_lastDts);
    m_lastDts = dts;
    frame.dts = dts;
    out.push_back(std::move(frame));
}

}  // namespace ravhost
