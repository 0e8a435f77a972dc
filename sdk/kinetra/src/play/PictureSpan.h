// How long a file's pictures last, from their decoding time stamps in decoding order, as the index
// reads them: each picture is placed on the file's time line by the rule the converter places them
// by (media::LeapCutter), so a stamp that leaps or goes back (a damaged header, a recorder's clock
// set, recordings joined end to end) begins a new run that goes on at the pictures' pace, and the
// length adds up the runs instead of the distance between their stamps. The frame rate may change
// within a file (a camera lowers it at night): the pictures between stamps are covered by the
// stamps themselves, and a picture without a stamp lasts the pace of the pictures just before it.
// Used by one thread.
#pragma once

#include <cstdint>

#include "media/LeapCutter.h"

namespace kinetra {

class PictureSpan {
public:
    static constexpr int64_t kNoStamp = INT64_MIN;

    // `frameRate` counts the pictures before the first time stamp, and all of them where the
    // file has none.
    explicit PictureSpan(double frameRate);

    // The next picture in decoding order: its decoding and presentation time stamps (`shown`
    // kNoStamp where absent) and how long it lasts (0 when unknown), all in 90 kHz ticks.
    void Add(int64_t stamp, int64_t shown, int64_t length);
    void AddUnstamped();
    int64_t LengthMs() const;
    // Whether a stamp left the run of the ones before it, or a picture is to be shown further
    // from its decoding than a file interleaves (a damaged presentation stamp), which the
    // container's span of stamps then spans.
    bool Jumped() const { return m_jumped; }

private:
    // Records a picture placed at `placed` that lasts `length` ticks (0: the pictures' pace).
    void Cover(int64_t placed, int64_t length);

    double m_fallbackStepMs;
    media::LeapCutter m_leaps;
    uint32_t m_unplaced = 0;  // pictures before the first stamp
    bool m_jumped = false;
    int64_t m_first = 0;  // where the pictures placed begin and end on the time line, 90 kHz
    int64_t m_end = 0;
};

}  // namespace kinetra
