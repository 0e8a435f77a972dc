#include "media/StampRuns.h"

#include <algorithm>
#include <cstdlib>

#include "media/StampDistance.h"

namespace media {

int64_t StampRuns::LongestStep() const
{
    return m_fromFile || m_soundExpected || m_timing[kAudio].known ? LeapCutter::kInterleaving
                                                                   : kLongestStep;
}

int64_t StampRuns::Fold(Kind kind, int64_t read, int64_t length, bool* leapt)
{
    // The frames of a file's two kinds lie up to kInterleaving apart: either may come first.
    constexpr int64_t kAhead = LeapCutter::kInterleaving;
    constexpr std::size_t kStretchesKept = 64;
    const int64_t lasts = length > 0 ? length : m_timing[kind].step;
    // Of the stretches the stamp may go on, the one whose latest stamp lies nearest: stretches
    // that leap back and forth come near each other.
    Stretch* nearest = nullptr;
    for (Stretch& stretch : m_stretches) {
        if (read < stretch.from - kAhead || read > stretch.latest + LongestStep())
            continue;
        if (nearest == nullptr ||
            std::abs(read - stretch.latest) < std::abs(read - nearest->latest))
            nearest = &stretch;
    }
    int64_t folded = read;
    const bool backForKind = nearest != nullptr && m_foldedEnd[kind] && nearest->used[kind] &&
                             read - nearest->shift < *m_foldedEnd[kind] - kAhead;
    if (nearest != nullptr && nearest->movable && kind == kVideo && !nearest->used[kVideo] &&
        m_foldedEnd[kVideo]) {
        // A stretch the sound began at a leap (or as the source's first frames, which may have
        // leapt): the pictures go on where theirs end, and the sound to come with them (the
        // sound placed before is cut where it overlaps).
        const int64_t shift = read - *m_foldedEnd[kVideo];
        if (nearest->used[kAudio])
            m_soundPulledBack = std::max<int64_t>(m_soundPulledBack, shift - nearest->shift);
        nearest->shift = shift;
    }
    if (nearest != nullptr && !backForKind) {
        nearest->latest = std::max(nearest->latest, read);
        folded = read - nearest->shift;
        // Sound that reaches a stretch the pictures began at a leap goes on with them, cut where
        // it overlaps its own frames before.
        if (kind == kAudio && !nearest->used[kAudio] && m_foldedEnd[kAudio])
            m_soundPulledBack = std::max(m_soundPulledBack, *m_foldedEnd[kAudio] - folded);
        nearest->used[kind] = true;
    } else if (backForKind || m_stretches.empty()) {
        // The first stamp, or one back before where this kind's own frames of its stretch went
        // (a loop, a restart): the runs take it, and the stretches begin again; frames of the
        // kind that comes behind, from before, go on where that kind's frames end.
        const bool first = m_stretches.empty();
        m_stretches.clear();
        m_stretches.push_back({read, read, 0, {kind == kVideo, kind == kAudio}, first});
    } else {
        // A leap, ahead or back: the stretch goes on where the kind's frames end (where the
        // frames of either end, for a kind's first frame); the other kind's frames of the same
        // instants follow by their own stamps.
        folded = m_foldedEnd[kind].value_or(
            std::max(m_foldedEnd[kVideo].value_or(read), m_foldedEnd[kAudio].value_or(read)));
        *leapt = true;
        m_stretches.push_back({read, read, read - folded, {kind == kVideo, kind == kAudio}, true});
    }
    if (m_stretches.size() > kStretchesKept)
        m_stretches.pop_front();
    m_foldedEnd[kind] = folded + lasts;
    return folded;
}

bool StampRuns::GoesBack(Kind kind, int64_t placed) const
{
    const Timing& timing = m_timing[kind];
    // A live source's sound that begins again a little before its last frame has ended (a pass's
    // padding over the next pass's start, with the pictures going on) is no jump: the frames it
    // overlaps are cut.
    // Nor is sound the pictures moved back when they reached a run it began: it is cut until it
    // passes its own last frame.
    const int64_t overlap =
        kind == kAudio && timing.run == m_latestRun ? kLongestOverlap + m_soundPulledBack : 0;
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
    const int64_t longest = m_join == Join::AfterEither ? LongestStep() : kLongestStep;
    if (!timing.known || (!GoesBack(kind, dts + current) && dts + current <= latest + longest))
        return current;
    jumped = true;
    if (timing.run == m_latestRun) {
        // Presentation times, not decoding times, tell where a pass ends: pictures decoded ahead
        // of their showing would otherwise leave a gap in the sound, or the sound one in the
        // pictures. Pictures that begin a run go on one frame after the last one shown: the sound,
        // which a stream carries up to half a second apart from them, may still have frames of the
        // run before to come, and it is cut where it overlaps rather than holding the pictures.
        // Sound that begins a run waits for the pictures shown so far; the pictures set the run's
        // shift once they reach it.
        int64_t next = timing.lastPts + timing.step;
        for (const Timing& other : m_timing) {
            if (other.known && kind == kAudio)
                next = std::max(next, other.lastPts + other.step);
        }
        m_picturesSetLatestRun = kind == kVideo;
        // The other kind keeps the shift of the run it is still in.
        for (Timing& other : m_timing)
            other.offset = other.run == m_latestRun ? m_latestOffset : other.offset;
        ++m_latestRun;
        m_latestOffset = next - (pts != kNoTime ? pts : dts);
    } else if (m_join == Join::AfterEither && kind == kVideo && !m_picturesSetLatestRun) {
        // The sound began the run: the pictures go on one frame after their last one shown, the
        // sound already placed keeping its place and the sound to come cut where it overlaps.
        const int64_t shift = timing.lastPts + timing.step - (pts != kNoTime ? pts : dts);
        m_soundPulledBack = std::max(m_soundPulledBack, m_latestOffset - shift);
        m_latestOffset = shift;
        m_picturesSetLatestRun = true;
    }
    timing.run = m_latestRun;
    // Pictures neither go back nor start before their own last frame has ended. Sound moves no
    // run: the pictures keep their pace, and sound that overlaps its own last frame is cut until
    // it passes it.
    const int64_t lastEnd = timing.lastDts + timing.lastLength;
    if (kind == kVideo && dts + m_latestOffset < lastEnd)
        m_latestOffset = lastEnd - dts;
    else if (kind == kAudio)
        m_soundPulledBack = std::max(m_soundPulledBack, lastEnd - (dts + m_latestOffset));
    timing.offset = m_latestOffset;
    return m_latestOffset;
}

StampRuns::Placement StampRuns::PlaceByMedia(Kind kind, int64_t& dts, int64_t& pts, int64_t length)
{
    bool leapt = false;
    if (dts == kNoTime) {
        if (!m_leaps.Known(kind))
            return Placement::Dropped;
        dts = m_leaps.Follow(kind, length);
    } else {
        const int64_t placed = m_leaps.Place(kind, dts, length, leapt);
        if (pts != kNoTime)
            pts = placed + ShorterWay(pts - dts);
        dts = placed;
    }
    Timing& timing = m_timing[kind];
    timing.known = true;
    timing.lastDts = dts;
    timing.step = m_leaps.Step(kind);
    return leapt ? Placement::AfterJump : Placement::Placed;
}

StampRuns::Placement StampRuns::Place(Kind kind, int64_t& dts, int64_t& pts, int64_t length)
{
    if (m_join == Join::PicturesGoOn)
        return PlaceByMedia(kind, dts, pts, length);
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
        const int64_t cut = Fold(kind, read, length, &jumped);
        if (pts != kNoTime)
            pts = cut + ShorterWay(pts - dts);
        dts = cut;
        bool runJumped = false;
        const int64_t offset = RunOffset(kind, dts, pts, runJumped);
        jumped = jumped || runJumped;
        dts += offset;
        if (pts != kNoTime)
            pts += offset;
        // Sound that would play over more than half of the frame before is cut.
        if (m_join == Join::AfterEither && kind == kAudio && timing.known &&
            dts < timing.lastDts + timing.lastLength / 2) {
            return Placement::Dropped;
        }
        if (kind == kAudio)
            m_soundPulledBack = 0;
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
