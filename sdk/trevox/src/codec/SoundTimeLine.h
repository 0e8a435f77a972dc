// Keeps re-encoded sound where its source's stamps put it: from each decoded frame's stamp and
// length it tells how far the output must move to play that frame in its place (silence before
// it, or sound cut from its start). Owned by the audio transcoder, on its thread.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/avutil.h>
}

namespace trevox {

class SoundTimeLine {
public:
    // The shift, 90 kHz, for a frame the source stamps at `at90k` (AV_NOPTS_VALUE: unstamped) that
    // holds `samples` at `rate`: > 0 the silence to put before it, < 0 the sound to cut from its
    // start, 0 to leave it as it is. Called for every frame, in order.
    int64_t Place(int64_t at90k, int64_t samples, int rate);

private:
    // Where the next frame's sound plays, 90 kHz; AV_NOPTS_VALUE before the first stamp.
    int64_t Next() const;
    // The shift for a frame that the output would play `difference` before its stamp.
    int64_t Judge(int64_t difference);

    // The output's place counts from a stamp and then by the samples since, not by each frame's
    // stamp, so that differences left alone add up until they are worth a shift rather than
    // being forgotten frame after frame.
    int64_t m_from = AV_NOPTS_VALUE;
    int64_t m_samples = 0;  // since m_from, at m_rate
    int m_rate = 0;
    // What the frames in a row show beyond the allowance on one side: the stamps after the
    // output's place (wanting silence) or before it (wanting a cut).
    struct Side {
        int64_t excess = 0;  // their differences beyond the allowance, added up
        int frames = 0;
        int64_t sum = 0;  // their differences
    };
    // Adds a frame's difference, taken positive towards `side`; whether the side now calls for a
    // shift.
    static bool Add(Side& side, int64_t difference);
    Side m_late;
    Side m_early;
};

}  // namespace trevox
