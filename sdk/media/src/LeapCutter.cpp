#include "media/LeapCutter.h"

#include <algorithm>
#include <cstdlib>

#include "media/StampDistance.h"

namespace media {

namespace {
// The frames of one kind come at most this many runs behind those of the other in a file: a
// second and a half of runs begun at every picture.
constexpr std::size_t kRunsKept = 64;
// How far a picture may sit from its pace in a run that sound began before the run moves to it,
// unless pictures keep their order and pace exactly: 10 ms, well within the sound's step with its
// pictures.
constexpr int64_t kLeastMove = 900;
}  // namespace

bool LeapCutter::Holds(const Run& run, int kind, int64_t stamp, int64_t& placed) const
{
    const int64_t from = ShorterWay(stamp - run.start);
    int64_t low = INT64_MAX;
    int64_t high = INT64_MIN;
    for (int k = 0; k < 2; ++k) {
        if (run.low[k] <= run.high[k]) {
            low = std::min(low, run.low[k]);
            high = std::max(high, run.high[k]);
        }
    }
    if (from < low - kInterleaving || from > high + m_longestStep)
        return false;
    placed = run.start + from + run.offset;
    const KindTiming& timing = m_kinds[kind];
    if (!timing.known)
        return true;
    // Sound alone began the run where the sound expected it: the pictures move it to their pace.
    if (kind == 0 && run.low[0] > run.high[0])
        return true;
    if (placed < timing.end - kLongestOverlap ||
        (kind == 0 && m_picturesInOrder && placed < timing.last))
        return false;
    if (placed <= timing.end + m_longestStep)
        return true;
    // Further ahead only where the other kind's frames of these stamps are: this kind went
    // missing a while beside them.
    const int other = 1 - kind;
    return from >= run.low[other] && from <= run.high[other];
}

bool LeapCutter::Guesses(int kind, int64_t stamp) const
{
    if (m_kinds[kind].known || !m_kinds[1 - kind].known)
        return false;
    int64_t placed = 0;
    return std::none_of(m_runs.begin(), m_runs.end(),
                        [&](const Run& run) { return Holds(run, kind, stamp, placed); });
}

int64_t LeapCutter::Place(int kind, int64_t stamp, int64_t length, bool& leapt)
{
    const KindTiming& timing = m_kinds[kind];
    Run* chosen = nullptr;
    int64_t placed = 0;
    // The run that puts the frame nearest to where its kind expects it; for a kind's first frame
    // the latest run that holds its stamp.
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run) {
        int64_t at = 0;
        if (!Holds(*run, kind, stamp, at))
            continue;
        if (chosen == nullptr ||
            (timing.known && std::abs(at - timing.end) < std::abs(placed - timing.end))) {
            chosen = &*run;
            placed = at;
        }
        if (!timing.known)
            break;
    }
    leapt = timing.known && (chosen == nullptr || chosen->low[kind] > chosen->high[kind]);
    if (chosen == nullptr) {
        // A kind's first frame outside every run goes on where the other kind has got to: the
        // two began together, and its stamp lies in no run of theirs.
        const KindTiming& other = m_kinds[1 - kind];
        const int64_t offset = timing.known  ? timing.end - stamp
                               : other.known ? other.end - stamp
                                             : 0;
        m_runs.push_back(Run{stamp, offset});
        if (m_runs.size() > kRunsKept)
            m_runs.pop_front();
        chosen = &m_runs.back();
        placed = stamp + offset;
    }
    // Pictures keep their pace exactly where sound alone began a run (its first frame put where
    // the pictures had got to, or its frames coming first in the file): the run moves to the
    // first picture in it, and the sound to come, in it or in runs it begins, goes on from there.
    if (kind == 0 && timing.known && chosen->low[0] > chosen->high[0] &&
        std::abs(placed - timing.end) > (m_picturesInOrder ? 0 : kLeastMove)) {
        const int64_t move = timing.end - placed;
        chosen->offset += move;
        m_kinds[1].end += move;
        placed = timing.end;
    }
    const int64_t from = ShorterWay(stamp - chosen->start);
    const int64_t lasts = length > 0 ? length : timing.step;
    if (chosen->low[kind] > chosen->high[kind]) {
        chosen->low[kind] = from;
        chosen->high[kind] = from + lasts;
    } else {
        chosen->low[kind] = std::min(chosen->low[kind], from);
        chosen->high[kind] = std::max(chosen->high[kind], from + lasts);
    }
    Advance(kind, placed, length);
    return placed;
}

int64_t LeapCutter::Follow(int kind, int64_t length)
{
    const KindTiming& timing = m_kinds[kind];
    const int64_t placed = timing.last + (length > 0 ? length : timing.step);
    Advance(kind, placed, length);
    return placed;
}

void LeapCutter::Advance(int kind, int64_t placed, int64_t length)
{
    KindTiming& timing = m_kinds[kind];
    // Without lengths, the pace is what the latest step shows, unless it was a gap: a gap that
    // passes for a step puts the next frame at most an overlap early, which holds it.
    if (length <= 0 && timing.known && placed > timing.last &&
        placed - timing.last <= kLongestOverlap) {
        timing.step = placed - timing.last;
    }
    const int64_t end = placed + (length > 0 ? length : timing.step);
    timing.end = timing.known ? std::max(timing.end, end) : end;
    timing.last = placed;
    timing.known = true;
}

}  // namespace media
