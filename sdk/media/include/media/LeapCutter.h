// Places a source's stamps where its media says they belong, pictures and sound alike: the one
// rule by which a converter and the layers that pass a source on to players believe a stamp. The
// media tells the time on its own: pictures come at the stream's rate in decoding order and a
// sound frame lasts its samples, so each kind expects its next frame where its last one ended. A
// stamp is believed only where it agrees with that within a bound (a step back by an encoder's
// priming or a reordering, a gap of up to a second), or where the other kind's frames of the same
// stamps were placed already (sound that went missing a while beside the pictures). Any other
// stamp (a leap ahead or back, by seconds, hours or across the 33-bit wrap, at any rate up to every
// picture, a recording played again from its start, an encoder restarted) begins a new run placed
// where its kind expects it. Stamps are kept in runs, each moved by its own shift: the frames of
// the kind that comes behind in the file find the run of their own stamps and move as the frames
// of the other kind beside them did, so the two stay in step and no leap becomes output time the
// media does not hold. Used by StampRuns; one owner thread.
#pragma once

#include <cstdint>
#include <deque>

namespace media {

class LeapCutter {
public:
    // 90 kHz: the longest step ahead that is not a jump, 10 s, as general demuxers bound the
    // steps of formats with discontinuities.
    static constexpr int64_t kLongestGap = 10 * 90000;
    // How far a file interleaves the kinds (a multiplexer sends pictures up to a second ahead of
    // their sound), and so the longest step ahead of a kind's expected place that its stamps are
    // believed in: a gap of a second (a camera that sends few pictures, a lost stretch). Longer
    // leaps make time that no frame of the media fills.
    static constexpr int64_t kInterleaving = 90000;
    // How far a frame may step back behind where its kind expects it and still be believed: a
    // restarted encoder's priming over its padding, two AAC frames at 8 kHz, or a few pictures'
    // reordering where decoding times were taken from presentation times.
    static constexpr int64_t kLongestOverlap = 2 * 1024 * 90000 / 8000;

    // Places a frame of `kind` (0 pictures, 1 sound) stamped `stamp` (90 kHz, read in 33 bits or
    // on from the one before) that lasts `length` ticks (0 when unknown: a picture lasts the
    // kind's pace); returns where it goes on the output's time line and whether its stamp left
    // the run of the kind's frame before (`leapt`): it began a new run, or took one that holds no
    // frames of its kind yet.
    int64_t Place(int kind, int64_t stamp, int64_t length, bool& leapt);
    // Where a frame of `kind` without a stamp goes: after the kind's last one by its `length`, or
    // by the kind's pace. Only after a stamped one.
    int64_t Follow(int kind, int64_t length);
    // Whether a frame of `kind` stamped `stamp` would go where the other kind has got to, for
    // want of a run or a frame of its own kind to place it by: the kind's first frame, its stamp
    // in no run. A caller that can still read on places it better after the other kind's next
    // frame, which begins the run of its instant.
    bool Guesses(int kind, int64_t stamp) const;
    // Whether a frame of `kind` was placed yet.
    bool Known(int kind) const { return m_kinds[kind].known; }
    // 90 kHz ticks between the latest two frames of the kind that went on at their pace.
    int64_t Step(int kind) const { return m_kinds[kind].step; }

    // For frames passed on to players, who take pictures in order and at their pace: a picture
    // placed before the one before it begins a new run rather than going back, and a run that
    // sound alone began moves to the first picture in it however little that is off its pace.
    void KeepPicturesInOrder() { m_picturesInOrder = true; }
    // The longest step ahead of where a kind expects its next frame that its stamps are believed
    // in, kInterleaving unless set: a live camera's pictures alone may come up to kLongestGap
    // apart.
    void BelieveStepsUpTo(int64_t longest) { m_longestStep = longest; }

private:
    struct Run {
        int64_t start;   // the stamp that began it
        int64_t offset;  // what it adds to its stamps
        // The stamps its frames of each kind span, from `start` (their ends included); low > high
        // while it holds none of that kind.
        int64_t low[2] = {1, 1};
        int64_t high[2] = {0, 0};
    };
    struct KindTiming {
        bool known = false;
        int64_t last = 0;     // where the latest frame went
        int64_t end = 0;      // where the kind expects its next frame
        int64_t step = 3600;  // the kind's pace until two frames show it
    };

    // Where a frame of `kind` stamped `stamp` goes in `run`, and whether that run holds it: its
    // stamp lies among those of the run's frames, and the place agrees with what the kind expects
    // or with the frames of the other kind of those stamps; a picture's place in a run that holds
    // no pictures yet is the run's to take (it moves to the pictures' pace).
    bool Holds(const Run& run, int kind, int64_t stamp, int64_t& placed) const;
    // Records a frame placed at `placed` that lasts `length`.
    void Advance(int kind, int64_t placed, int64_t length);

    std::deque<Run> m_runs;  // the latest ones, newest last
    KindTiming m_kinds[2];
    bool m_picturesInOrder = false;
    int64_t m_longestStep = kInterleaving;
};

}  // namespace media
