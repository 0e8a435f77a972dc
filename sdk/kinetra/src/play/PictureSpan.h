// How long a file's pictures last, from their time stamps in decoding order, as the index reads
// them. The frame rate may change within a file (a camera lowers it at night), so the pictures
// between time stamps are covered by the stamps themselves, and only the pictures after the last
// stamp are counted, at the rate of the pictures just before them. A stamp far off the ones before
// it (a damaged header, a recorder's clock set) starts a new run: the length adds up the runs
// instead of the distance between their stamps. Used by one thread.
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

namespace kinetra {

class PictureSpan {
public:
    // `frameRate` counts pictures where the file has no time stamps at all.
    explicit PictureSpan(double frameRate);

    // The next picture in decoding order, its presentation time in ms or no value.
    void Add(int64_t stampMs);
    void AddUnstamped();
    int64_t LengthMs() const;
    // Whether a stamp left the run of the ones before it.
    bool Jumped() const { return m_runs > 1; }

private:
    // One picture's length at the rate of the last stamped pictures.
    double StepMs() const;

    double m_fallbackStepMs;
    uint32_t m_pictures = 0;
    uint32_t m_runs = 0;
    double m_closedMs = 0;     // the runs before this one
    int64_t m_runFirstMs = 0;  // this run's earliest and latest stamps
    int64_t m_runLastMs = 0;
    uint32_t m_lastStamped = 0;  // number of the last picture with a stamp
    int64_t m_lastStampMs = 0;
    std::deque<std::pair<uint32_t, int64_t>> m_recent;  // (number, stamp) of this run's last ones
};

}  // namespace kinetra
