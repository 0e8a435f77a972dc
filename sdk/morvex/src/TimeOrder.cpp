#include "TimeOrder.h"

#include <algorithm>
#include <utility>

namespace morvex {

TimeOrder::TimeOrder(FrameSink& sink, bool pictures, bool sound, bool live)
    : m_sink(sink), m_live(live)
{
    m_kinds[0].expected = pictures;
    m_kinds[1].expected = sound;
}

void TimeOrder::Put(MediaFrame frame)
{
    Kind& kind = m_kinds[frame.video ? 0 : 1];
    kind.expected = true;
    kind.seen = true;
    kind.latest = frame.dts90k;
    m_bytes += frame.data.size();
    ++m_frames;
    kind.held.push_back(std::move(frame));
    Release(false);
}

void TimeOrder::Flush()
{
    Release(true);
}

void TimeOrder::Clear()
{
    for (Kind& kind : m_kinds)
        kind.held.clear();
    m_bytes = 0;
    m_frames = 0;
}

void TimeOrder::Release(bool all)
{
    for (;;) {
        // The kind whose next frame comes first.
        int first = -1;
        for (int index = 0; index < 2; ++index) {
            const Kind& kind = m_kinds[index];
            if (!kind.held.empty() &&
                (first < 0 || kind.held.front().dts90k < m_kinds[first].held.front().dts90k))
                first = index;
        }
        if (first < 0)
            return;
        Kind& kind = m_kinds[first];
        Kind& other = m_kinds[1 - first];
        const int64_t time = kind.held.front().dts90k;
        const int64_t newest = std::max(kind.latest, other.seen ? other.latest : kind.latest);
        const bool reached = other.seen && other.latest >= time;
        const bool overdue = newest - time > (m_live ? kLongestWait : kLongestRecordingWait);
        const bool full = m_bytes > kMostBytes || m_frames > kMostFrames;
        if (!all && !reached && other.expected && !overdue && !full)
            return;
        // The other kind of a live source stayed away while this one went on for longer than
        // any container holds one back: it is not there, and waiting for it would only delay
        // this one.
        if (overdue && !reached && m_live)
            other.expected = false;
        m_bytes -= kind.held.front().data.size();
        --m_frames;
        m_sink.Put(kind.held.front());
        kind.held.pop_front();
    }
}

}  // namespace morvex
