// Where each picture of a file sits in time, from the time stamps the index read: the pictures'
// numbers and times as a line of knots, joined straight between them, so that a file whose frame
// rate changes (a camera that lowers it at night) maps a time to the picture shown then and back.
// Runs of pictures at one rate keep only their ends. Without usable stamps the frame rate serves.
// Built once by IndexBuilder, then read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/rational.h>
}

namespace kinetra {

class PictureTimeline {
public:
    struct Knot {
        uint32_t number;
        int64_t pts;  // in the video stream's time base
    };

    PictureTimeline() = default;
    // `knots` by number, their times rising; `startPts` is where time 0 lies.
    PictureTimeline(std::vector<Knot> knots, AVRational timeBase, int64_t startPts,
                    double frameRate);

    // The time of picture `number`, in ms from the start.
    int64_t MsOf(uint32_t number) const;
    // The picture shown at `ms` from the start: the last one that starts at or before it.
    uint32_t NumberAtMs(int64_t ms) const;
    // The time stamp of picture `number` in the stream's time base.
    int64_t PtsOf(uint32_t number) const;
    // The picture whose time stamp is nearest `pts`.
    uint32_t NumberOfPts(int64_t pts) const;
    size_t KnotCount() const { return m_knots.size(); }

    // Drops the knots that lie on the line through their neighbours, so that a run at one rate
    // keeps only its ends.
    static std::vector<Knot> Thin(const std::vector<Knot>& knots);

private:
    // The knot at or before `number` (or the first); the knots are never empty here.
    size_t SegmentOfNumber(uint32_t number) const;
    size_t SegmentOfPts(int64_t pts) const;
    // Time base ticks per picture after knot `i`.
    double StepAfter(size_t i) const;
    // The picture at `pts` counted from knot `i`, `lead` pictures early counting as reached.
    uint32_t NumberFrom(size_t i, int64_t pts, double lead) const;

    std::vector<Knot> m_knots;
    AVRational m_timeBase{1, 1000};
    int64_t m_startPts = 0;
    double m_fallbackStep = 40;  // ticks per picture at the stream's frame rate
};

}  // namespace kinetra
