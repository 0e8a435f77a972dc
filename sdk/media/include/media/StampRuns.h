// Puts the 90 kHz stamps of a source's pictures and sound on one time line that never goes back
// nor leaps, for the layers that pass a source on to players (the transform, the stream client)
// and for the converter. Both place each frame as a LeapCutter does, by its media: a stamp that
// goes back (a recording played again from its start, an encoder restart, a playlist's
// discontinuity, recordings joined end to end) or leaps ahead (a gap in a recording, an encoder
// restarted after more than half the 33-bit wrap, which reads as a step ahead, a clock that leaps
// at every picture) begins a new run where its kind's media expects it, so a source keeps the pace
// of its media whatever its clock does. One owner thread.
#pragma once

#include <cstdint>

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
    // What the frames are placed for.
    enum class Join {
        // Players: they take every frame in order and none twice, so a picture never goes back
        // and sound that would play over more than half of its frame before is cut; a jump
        // reaches them as one picture's step.
        AfterEither,
        // A converter: every picture kept at the pace of its rate and every sound frame after
        // the one before, the two kinds of the same stamps shifted alike.
        PicturesGoOn,
    };
    enum class Placement {
        // An unstamped frame before the first stamp of its kind: it has no place; or sound passed
        // on to players that would play over its own last frame: it is cut.
        Dropped,
        Placed,
        AfterJump,  // the kind's stamps went back or leapt here: the frames before are not its
                    // references
    };

    explicit StampRuns(Join join = Join::AfterEither) : m_join(join)
    {
        if (join == Join::AfterEither)
            m_leaps.KeepPicturesInOrder();
    }

    // The source carries sound (its description says so), which shows where its media ends:
    // its pictures' stamps are judged so before its first sound frame comes.
    void ExpectSound() { m_soundExpected = true; }
    // The source is a recording read from a file, not a camera's stream as it comes: its
    // pictures come at their rate even without sound, so a step of theirs longer than
    // LeapCutter::kInterleaving is a leap. A camera may send few pictures; its arrival bounds
    // what its stamps claim.
    void FromFile() { m_fromFile = true; }
    // The source is a live camera whose frames the caller places by their arrival: its clock may
    // stand still or crawl, so its sound is never cut for stamps that crowd it (the arrival
    // spreads it out), and sound that repeats the stamp before follows that frame by its length.
    void FollowsArrival() { m_followsArrival = true; }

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
    int64_t Step(Kind kind) const { return m_leaps.Step(kind); }
    // The presentation time of the frame of `kind` placed last, from its placed `pts` (kNoTime:
    // its decoding time); never before its decoding time.
    int64_t Present(Kind kind, int64_t pts) const;

private:
    struct Timing {
        bool known = false;
        int64_t lastDts = 0;          // on the output's time line
        int64_t lastLength = 0;       // how long the latest frame lasts
        int64_t lastStamp = kNoTime;  // the latest stamp of the kind as the source gave it
    };

    // The longest step ahead of where a kind expects its next frame that a stamp may take: a
    // file, or a source with sound, is judged by the length of its frames; a live source's
    // pictures alone may come seconds apart.
    int64_t LongestStep() const;

    Join m_join;
    Timing m_timing[2];
    LeapCutter m_leaps;
    bool m_soundExpected = false;
    bool m_fromFile = false;
    bool m_followsArrival = false;
};

}  // namespace media
