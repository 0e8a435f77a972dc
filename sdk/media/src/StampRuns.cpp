#include "media/StampRuns.h"

#include <algorithm>

#include "media/StampDistance.h"

namespace media {

int64_t StampRuns::LongestStep() const
{
    return m_join == Join::PicturesGoOn || m_fromFile || m_soundExpected || m_timing[kAudio].known
               ? LeapCutter::kInterleaving
               : kLongestStep;
}

StampRuns::Placement StampRuns::Place(Kind kind, int64_t& dts, int64_t& pts, int64_t length)
{
    Timing& timing = m_timing[kind];
    bool leapt = false;
    // A clock that stands still says nothing of where its sound goes; the frames' lengths do.
    const bool standsStill =
        m_followsArrival && kind == kAudio && dts != kNoTime && dts == timing.lastStamp;
    if (dts != kNoTime)
        timing.lastStamp = dts;
    if (dts == kNoTime || standsStill) {
        if (!m_leaps.Known(kind))
            return Placement::Dropped;
        dts = m_leaps.Follow(kind, length);
        pts = kNoTime;
    } else {
        m_leaps.BelieveStepsUpTo(LongestStep());
        const int64_t placed = m_leaps.Place(kind, dts, length, leapt);
        if (pts != kNoTime)
            pts = placed + ShorterWay(pts - dts);
        dts = placed;
        // Sound that would play over more than half of the frame before is cut, but for a live
        // camera's, which its arrival places.
        if (m_join == Join::AfterEither && !m_followsArrival && kind == kAudio && timing.known &&
            dts < timing.lastDts + timing.lastLength / 2) {
            return Placement::Dropped;
        }
    }
    timing.known = true;
    timing.lastDts = dts;
    timing.lastLength = length > 0 ? length : m_leaps.Step(kind);
    return leapt ? Placement::AfterJump : Placement::Placed;
}

int64_t StampRuns::Present(Kind kind, int64_t pts) const
{
    const int64_t lastDts = m_timing[kind].lastDts;
    return pts != kNoTime ? std::max(pts, lastDts) : lastDts;
}

}  // namespace media
