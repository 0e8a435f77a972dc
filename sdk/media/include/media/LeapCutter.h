// Cuts out of a converter's source stamps the leaps ahead that it does not believe, pictures and
// sound alike: a leap shorter than a jump opens a gap while the gaps add up to no more than
// kLongestGaps, and every other leap ahead (a gap in a recording, a camera restarted) is cut to
// nothing. A clock that leaps just short of a jump on every picture would otherwise make hours of
// output, and of padding, of seconds of media. A cut is keyed by the stamp it begins at,
// so the frames of the kind that comes behind in the file (sound a picture late) keep the cuts of
// their own instant. Used by StampRuns for a converter; one owner thread.
#pragma once

#include <cstdint>
#include <deque>

namespace media {

class LeapCutter {
public:
    // 90 kHz: the longest step ahead that is not a jump, 10 s, as general demuxers bound the
    // steps of formats with discontinuities.
    static constexpr int64_t kLongestGap = 10 * 90000;
    // The most that the gaps kept may add up to.
    static constexpr int64_t kLongestGaps = kLongestGap;
    // A step ahead of the frames of either kind up to 1 s is how a file interleaves them (a
    // multiplexer sends pictures ahead of their sound), not a gap.
    static constexpr int64_t kInterleaving = 90000;

    // `read` is a stamp read on from the one before (90 kHz, never wrapped) of a frame lasting
    // `length` (0 when unknown); returns it with the cuts before it taken out. Only a source with
    // sound is `judged`: its frames' lengths show where the media ends, where pictures alone
    // cannot tell a camera that sends few of them from a clock that leaps; the caller bounds
    // their leaps. A step back past kLongestGap (a loop, a restart) is left to the caller, and
    // begins again without cuts; a kind that comes behind the other is not back.
    // `kind` tells pictures (0) from sound (1).
    int64_t Cut(int kind, int64_t read, int64_t length, bool judged);

private:
    struct Leap {
        int64_t to;       // the stamp read of the frame that leapt
        int64_t removed;  // the ticks before it cut out
    };
    // How much is taken out of `read`.
    int64_t RemovedAt(int64_t read) const;

    int64_t m_gapsLeft = kLongestGaps;
    std::deque<Leap> m_leaps;  // the latest ones
    int64_t m_folded = 0;      // what the leaps before them cut out
    bool m_started = false;
    int64_t m_end = 0;  // after cutting: where the frames so far end, the furthest of either kind
    bool m_kindStarted[2] = {false, false};
    int64_t m_kindEnd[2] = {0, 0};  // where each kind's frames end
};

}  // namespace media
