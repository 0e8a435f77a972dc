#include "media/StampRuns.h"

#include <algorithm>

namespace media {

namespace {
constexpr int64_t kWrap = int64_t{1} << 33;

// A distance between two 33-bit stamps, taken the shorter way round the wrap. libavformat may
// already have added a wrap to a stamp (relative to the first one it read, which makes a loop
// back to the start a jump of a whole wrap ahead): only the distance modulo 2^33 counts.
int64_t ShorterWay(int64_t distance)
{
    distance %= kWrap;
    if (distance >= kWrap / 2)
        return distance - kWrap;
    return distance < -kWrap / 2 ? distance + kWrap : distance;
}

}  // namespace

bool StampRuns::GoesBack(Kind kind, int64_t placed) const
{
    const Timing& timing = m_timing[kind];
    // For a converter, a frame a little before the last one of its kind, in the run it is in, is
    // no jump: sound that begins again before its last frame has ended is an encoder restarted (a
    // camera that changes its sound opens with priming over the last frame's padding), which the
    // converter cuts; pictures whose decode times were taken from their presentation times (a
    // device stream stamps only those) step back by their reordering.
    const int64_t overlap =
        m_join == Join::PicturesGoOn && timing.run == m_latestRun ? kLongestOverlap : 0;
    return placed < timing.lastDts - overlap;
}

int64_t StampRuns::RunOffset(Kind kind, int64_t dts, int64_t pts, bool& jumped)
{
    Timing& timing = m_timing[kind];
    jumped = false;
    // A kind's first stamp belongs to the latest run.
    if (!timing.known) {
        timing.run = m_latestRun;
        timing.offset = m_latestOffset;
    }
    // The latest run's shift may still move; an earlier run's is the kind's own copy.
    const int64_t current = timing.run == m_latestRun ? m_latestOffset : timing.offset;
    // A leap is measured from the latest frame of either kind: sound that resumes after a
    // silence the pictures went on through is no leap.
    int64_t latest = timing.lastDts;
    for (const Timing& other : m_timing) {
        if (other.known)
            latest = std::max(latest, other.lastDts);
    }
    if (!timing.known || (!GoesBack(kind, dts + current) && dts + current <= latest + kLongestStep))
        return current;
    jumped = true;
    if (timing.run == m_latestRun) {
        // Presentation times, not decoding times, tell where a pass ends: pictures decoded ahead
        // of their showing would otherwise leave a gap in the sound, or the sound one in the
        // pictures.
        int64_t next = timing.lastPts + timing.step;
        for (const Timing& other : m_timing) {
            if (other.known && (m_join == Join::AfterEither || kind == kAudio))
                next = std::max(next, other.lastPts + other.step);
        }
        // The other kind keeps the shift of the run it is still in.
        for (Timing& other : m_timing)
            other.offset = other.run == m_latestRun ? m_latestOffset : other.offset;
        ++m_latestRun;
        m_latestOffset = next - (pts != kNoTime ? pts : dts);
    }
    timing.run = m_latestRun;
    // The other kind may have begun the run a little later on the time line; for players this
    // kind neither goes back for it nor starts before its own last frame has ended (sound frames
    // that share a stamped packet go on at their own length past the point where the pictures
    // began the run).
    const int64_t lastEnd = timing.lastDts + timing.lastLength;
    if (m_join == Join::AfterEither && dts + m_latestOffset < lastEnd)
        m_latestOffset = lastEnd - dts;
    timing.offset = m_latestOffset;
    return m_latestOffset;
}

StampRuns::Placement StampRuns::Place(Kind kind, int64_t& dts, int64_t& pts, int64_t length)
{
    Timing& timing = m_timing[kind];
    bool jumped = false;
    if (dts == kNoTime) {
        if (!timing.known)
            return Placement::Dropped;
        dts = timing.lastDts + (length > 0 ? length : timing.step);
    } else {
        const int64_t read =
            m_lastRead == kNoTime ? dts : m_lastRead + ShorterWay(dts - m_lastRead);
        m_lastRead = read;
        const int64_t cut =
            m_join == Join::PicturesGoOn
                ? m_leaps.Cut(kind, read, length, kind == kAudio || m_timing[kAudio].known)
                : read;
        if (pts != kNoTime)
            pts = cut + ShorterWay(pts - dts);
        dts = cut;
        const int64_t offset = RunOffset(kind, dts, pts, jumped);
        dts += offset;
        if (pts != kNoTime)
            pts += offset;
        if (timing.known && dts > timing.lastDts)
            timing.step = dts - timing.lastDts;
    }
    timing.known = true;
    timing.lastDts = dts;
    timing.lastLength = length > 0 ? length : timing.step;
    return jumped ? Placement::AfterJump : Placement::Placed;
}

int64_t StampRuns::Present(Kind kind, int64_t pts)
{
    Timing& timing = m_timing[kind];
    const int64_t shown = pts != kNoTime ? std::max(pts, timing.lastDts) : timing.lastDts;
    timing.lastPts = std::max(timing.lastPts, shown);
    return shown;
}

}  // namespace media
