#include "TimeOrder.h"

#include <algorithm>
#include <utility>

namespace morvex {

TimeOrder::TimeOrder(FrameSink& sink, bool pictures, bool sound, bool live,
                     std::function<int64_t()> clock)
    : m_sink(sink), m_live(live), m_clock(std::move(clock))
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
    m_now = m_clock();
    kind.held.push_back(Held{std::move(frame), m_now});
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

bool TimeOrder::Overdue(const Held& held, int64_t passed, bool* paced) const
{
    // The real time since it was given, 90 kHz, against the stamps given since: frames read
    // ahead of their pace pass many seconds of stamps in a moment.
    const int64_t waited = (m_now - held.given) * 9 / 100;
    *paced = m_live || 2 * waited >= passed;
    return passed > (*paced ? kLongestWait : kLongestRecordingWait);
}

void TimeOrder::Release(bool all)
{
    for (;;) {
        // The kind whose next frame comes first.
        int first = -1;
        for (int index = 0; index < 2; ++index) {
            const Kind& kind = m_kinds[index];
            if (!kind.held.empty() && (first < 0 || kind.held.front().frame.dts90k <
                                                        m_kinds[first].held.front().frame.dts90k))
                first = index;
        }
        if (first < 0)
            return;
        Kind& kind = m_kinds[first];
        Kind& other = m_kinds[1 - first];
        const Held& held = kind.held.front();
        const int64_t time = held.frame.dts90k;
        const int64_t newest = std::max(kind.latest, other.seen ? other.latest : kind.latest);
        const bool reached = other.seen && other.latest >= time;
        bool paced = false;
        const bool overdue = Overdue(held, newest - time, &paced);
        const bool full = m_bytes > kMostBytes || m_frames > kMostFrames;
        if (!all && !reached && other.expected && !overdue && !full)
            return;
        // The other kind of a source that comes at its pace stayed away while this one went on
        // for longer than any container holds one back: it is not there, and waiting for it
        // would only delay this one.
        if (overdue && !reached && paced)
            other.expected = false;
        m_bytes -= held.frame.data.size();
        --m_frames;
        m_sink.Put(held.frame);
        kind.held.pop_front();
    }
}

}  // namespace morvex
