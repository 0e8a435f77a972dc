// Puts the 90 kHz stamps of a source's pictures and sound on one time line that never goes back
// nor leaps, for the layers that pass a source on to players (the transform, the stream client)
// and for the converter. A stamp that goes back (a recording played again from its start, an
// encoder restart, a playlist's discontinuity, recordings joined end to end) or leaps ahead of the
// latest frame of either kind by more than kLongestStep (a gap in a recording, an encoder
// restarted after more than half the 33-bit wrap, which reads as a step ahead) begins a new run,
// shifted to follow the latest frame. Passed on to players (AfterEither), a source with sound
// keeps the pace of its media whatever its clock does: its leaps are taken out before the runs
// see them, by the stretches of input they begin. One owner thread.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>

#include "media/LeapCutter.h"

namespace media {

class StampRuns {
public:
    static constexpr int64_t kNoTime = INT64_MIN;
    // The longest step ahead that stays in a run, 90 kHz: 10 s, as general demuxers bound the
    // steps of formats with discontinuities. A longer one would hold every player for its length
    // and lengthen a segment by it.
    static constexpr int64_t kLongestStep = LeapCutter::kLongestGap;
    // How far a frame of a run may step back behind the last one of its kind and still be no
    // jump: a restarted encoder's priming and padding, two AAC frames at 8 kHz, whose overlap is
    // cut.
    static constexpr int64_t kLongestOverlap = LeapCutter::kLongestOverlap;
    enum Kind { kVideo = 0, kAudio = 1 };
    // Where a new run begins.
    enum class Join {
        // Pictures one frame after the last one shown, and sound that began a run after the
        // latest frame of either kind until the pictures reach it; both kinds shifted alike, and
        // the sound cut where it would overlap its own last frame: players take every frame in
        // order and none twice, and a jump reaches them as one picture's step.
        AfterEither,
        // Each kind goes on where its media says, the stamps believed only where they agree with
        // it, as a LeapCutter places them: a converter keeps every picture at the pace of its
        // rate and every sound frame after the one before, the two kinds of the same stamps
        // shifted alike.
        PicturesGoOn,
    };
    enum class Placement {
        // An unstamped frame before the first stamp of its kind: it has no place; or a live
        // source's sound that would play over its own last frame: it is cut.
        Dropped,
        Placed,
        AfterJump,  // the kind's stamps went back or leapt here: the frames before are not its
                    // references
    };

    explicit StampRuns(Join join = Join::AfterEither) : m_join(join) {}

    // The source carries sound (its description says so), which shows where its media ends:
    // its pictures' stamps are judged so before its first sound frame comes.
    void ExpectSound() { m_soundExpected = true; }
    // The source is a recording read from a file, not a camera's stream as it comes: its
    // pictures come at their rate even without sound, so a step of theirs longer than
    // LeapCutter::kInterleaving is a leap. A camera may send few pictures; its arrival bounds
    // what its stamps claim.
    void FromFile() { m_fromFile = true; }

    // Moves a frame's stamps (kNoTime where absent) onto the output's time line; `length` is how
    // long the frame lasts, 0 when unknown. Stamps are read in 33 bits, as transport and program
    // streams count them: a stamp that wrapped (every 26.5 hours) goes on from the one before, and
    // a jump back across the wrap is a jump back. An unstamped frame follows the one before by its
    // length, else by the kind's pace.
    Placement Place(Kind kind, int64_t& dts, int64_t& pts, int64_t length);
    // Whether Place would put a frame of `kind` stamped `dts` only where the other kind has got
    // to (PicturesGoOn): see LeapCutter::Guesses.
    bool Guesses(Kind kind, int64_t dts) const
    {
        return m_join == Join::PicturesGoOn && dts != kNoTime && m_leaps.Guesses(kind, dts);
    }
    // 90 kHz ticks between the latest two frames of the kind.
    int64_t Step(Kind kind) const { return m_timing[kind].step; }
    // The presentation time of the frame of `kind` placed last, from its placed `pts` (kNoTime:
    // its decoding time); never before its decoding time.
    int64_t Present(Kind kind, int64_t pts);

private:
    struct Timing {
        bool known = false;
        int64_t lastDts = 0;     // on the output's time line
        int64_t lastPts = 0;     // the latest presentation time so far, on the output's time line
        int64_t step = 3600;     // 90 kHz ticks between frames until two stamps show the pace
        int64_t lastLength = 0;  // how long the latest frame lasts
        uint64_t run = 0;        // the number of the run of input times this kind is in
        int64_t offset = 0;      // that run's shift, once a later run has begun
    };

    // The shift of a stamp of `kind` onto the output's time line; `jumped` tells whether it went
    // back or leapt. A new run presents its first frame (`pts`, or `dts` when unstamped) one frame
    // after the latest frame shown of either kind.
    int64_t RunOffset(Kind kind, int64_t dts, int64_t pts, bool& jumped);
    // Whether a frame of `kind` placed at `placed` goes back before the frames of its kind.
    bool GoesBack(Kind kind, int64_t placed) const;
    // AfterEither: `read` (a stamp read on from the one before, of a frame lasting `length`, 0
    // when unknown) with the leaps of the stamps taken out; `leapt` is set at a leap. A source
    // passed on to players keeps the pace of its media, not of its clock: a stamp that lies in no
    // stretch of input kept (further ahead of one than the longest step, or back before it)
    // begins a stretch that goes on where the kind's frames end. Stretches are kept by their
    // input stamps, so the kind that comes behind in the file (sound some pictures late) and
    // stamps that leap back and forth keep the place of their own instant. A stamp back inside
    // a stretch before where the kind's own frames of it went (a loop, a restart) is left to the
    // runs.
    int64_t Fold(Kind kind, int64_t read, int64_t length, bool* leapt);
    // The longest step ahead of the frames of either kind that a stamp may take: a file, or a
    // source with sound, is judged by the length of its frames; a live source's pictures alone
    // may come seconds apart.
    int64_t LongestStep() const;
    // Place for PicturesGoOn.
    Placement PlaceByMedia(Kind kind, int64_t& dts, int64_t& pts, int64_t length);

    Join m_join;
    Timing m_timing[2];
    int64_t m_lastRead = kNoTime;  // the latest input stamp, read on from the one before
    // The latest run of input times and the shift of its stamps; both kinds use the same shift
    // for a run, so they stay in step.
    uint64_t m_latestRun = 0;
    int64_t m_latestOffset = 0;
    // Whether the pictures set the latest run's shift; sound that began a run leaves it to them.
    bool m_picturesSetLatestRun = true;
    // How far back the pictures moved the shift of a run the sound began: the sound placed before
    // it is not gone back over but cut.
    int64_t m_soundPulledBack = 0;
    LeapCutter m_leaps;  // PicturesGoOn only
    // AfterEither: the latest stretches of input whose stamps go on from each other, newest last.
    struct Stretch {
        int64_t from;    // the first input stamp read in it
        int64_t latest;  // the latest input stamp read in it
        int64_t shift;   // taken out of its stamps
        bool used[2];    // whether each kind has frames in it
        bool movable;    // begun at a leap or by the source's first frame: the pictures place it
    };
    std::deque<Stretch> m_stretches;
    bool m_soundExpected = false;
    bool m_fromFile = false;
    std::optional<int64_t> m_foldedEnd[2];  // where each kind's frames end, leaps taken out
};

}  // namespace media
