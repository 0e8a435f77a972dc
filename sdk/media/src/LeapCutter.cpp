#include "media/LeapCutter.h"

#include <algorithm>

namespace media {

namespace {
// The frames of one kind come at most this many leaps behind those of the other in a file.
constexpr std::size_t kLeapsKept = 64;
}  // namespace

int64_t LeapCutter::RemovedAt(int64_t read) const
{
    // A leap cuts out the stamps between where the frames had got to and the frame that leapt.
    // Leaps come in file order, not in the order of their stamps, and a frame of the kind that
    // comes behind may lie inside a leap of the other kind that spanned several of its own: it
    // loses only the part of that leap before it.
    int64_t removed = m_folded;
    for (const Leap& leap : m_leaps)
        removed += std::clamp<int64_t>(read - (leap.to - leap.removed), 0, leap.removed);
    return removed;
}

int64_t LeapCutter::Cut(int kind, int64_t read, int64_t length, bool judged)
{
    int64_t at = read - RemovedAt(read);
    if (!m_started || (m_kindStarted[kind] && at < m_kindEnd[kind] - kLongestGap)) {
        // Back before the kind's own frames (a loop, a restart): a new run of stamps, which none
        // of the cuts before belong to. A kind that comes behind the other is not back.
        m_leaps.clear();
        m_folded = 0;
        m_started = true;
        m_kindStarted[kind] = true;
        m_end = read + length;
        m_kindEnd[kind] = m_end;
        return read;
    }
    const int64_t gap = at - m_end;
    if (judged && gap > kInterleaving) {
        if (gap <= kLongestGap && gap <= m_gapsLeft) {
            m_gapsLeft -= gap;
        } else {
            m_leaps.push_back({read, gap});
            at -= gap;
            if (m_leaps.size() > kLeapsKept) {
                m_folded += m_leaps.front().removed;
                m_leaps.pop_front();
            }
        }
    }
    m_kindStarted[kind] = true;
    m_kindEnd[kind] = m_kindStarted[kind] ? std::max(m_kindEnd[kind], at + length) : at + length;
    m_end = std::max(m_end, at + length);
    return at;
}

}  // namespace media
