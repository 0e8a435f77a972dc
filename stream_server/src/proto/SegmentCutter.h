// Where an HLS stream's segments end and how long each lasts. A segment lasts as long as the
// pictures it holds: each picture as far as the next one's stamp, when that step is one a source
// can take, else as long as the pictures before it; stamps that leap or go back neither lengthen
// a segment nor cut one per picture. A picture stamped at (or within a moment of) the one before
// lasts only as long as passed between their arrivals, up to a picture's length: pictures that
// share an instant add no time, and a clock that freezes or crawls does not stop the segments.
// Owned by the session; the transform's thread calls it.
#pragma once

#include <cstdint>
#include <optional>

namespace pelliton {

class SegmentCutter {
public:
    // How long a picture lasts before any step between two pictures has been believed.
    static constexpr int64_t kFirstPictureMs = 40;
    // A step between two pictures is believed only up to this far ahead of the time that passed
    // between their arrivals: sources that deliver in bursts stay within it, a stamp that leaps
    // while the pictures come at their pace does not.
    static constexpr int64_t kAheadOfArrivalMs = 1000;
    // Nor any step longer than this: a gap in the source, not a picture's length.
    static constexpr int64_t kLongestStepMs = 10000;
    // Nor any step shorter than this, which no source's picture rate comes near (200 a second):
    // the stamps of pictures that share an instant, or of a clock that freezes or crawls.
    static constexpr int64_t kShortestStepMs = 5;

    struct Cut {
        uint32_t durationMs;  // the closed segment's
        bool discontinuity;   // the next segment begins on another time line
    };

    // The first picture, a key picture, opens a segment; `arrivalMs` is when it came.
    void Open(uint32_t stamp, int64_t arrivalMs);
    // The next picture. The filling segment ends before a key picture once it holds `targetMs` of
    // pictures, and at a leap of the stamps, so that the next segment begins the new time line;
    // a segment begun at such a leap ends only once it holds the target, so that a stream that
    // leaps on every picture gets segments of the target's length all the same.
    std::optional<Cut> Picture(uint32_t stamp, bool key, int64_t arrivalMs, int64_t targetMs);
    // The filling segment's length, its latest picture lasting as long as the one before.
    uint32_t FilledMs() const;

private:
    // How long the picture before the one stamped `step` after it, arrived `arrivedMs` after it,
    // lasts; `leap` tells a step that no picture takes, ahead or back.
    int64_t PictureLength(int64_t step, int64_t arrivedMs, bool* leap);

    uint32_t m_lastStamp = 0;
    int64_t m_lastArrivalMs = 0;
    int64_t m_filledMs = 0;  // from the segment's first picture to its latest
    int64_t m_pictureMs = kFirstPictureMs;
    bool m_openedAtLeap = false;  // the filling segment began where the stamps leapt
};

}  // namespace pelliton
