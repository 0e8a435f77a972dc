// A live source's stamps say where its frames lie, but their arrival is the truth: a camera whose
// clock crawls 40 times slow, races ten times fast, stands still or leaps would otherwise be
// published with no segment for minutes, segments that claim ten times their media, or one segment
// and then none. A live frame keeps its stamp while that lies within the bound of where its arrival
// puts it (the bound the sender reports are held to, on the same line), so a network's jitter and
// bursts keep the camera's own timing. A clock that drifts beyond it holds its frames at the
// bound, every track alike; one that leaps beyond it goes on from the newest frame as the arrival
// does. A recording fed faster than real time keeps its stamps, so the hosts name their live
// sources. Pure: the caller gives the places.
#pragma once

#include <cstdint>
#include <optional>

#include "media/rtp/ReportedLineUp.h"

namespace morvex {

// How far a live frame may lie from where its arrival puts it, 90 kHz.
constexpr int64_t kArrivalBound = media::ReportedLineUp::kBound;

// When a live frame arrives: microseconds on a steady clock.
int64_t ArrivalMicroseconds();

// Where a frame went and where its arrival put it, 90 kHz on one line.
struct ArrivedFrame {
    int64_t placed = 0;
    int64_t arrived = 0;
};

// Where a live frame stamped at `stamped` that arrived at `arrived` lies, given the newest frame
// placed before it (none for a track's first).
int64_t LivePlace(int64_t stamped, int64_t arrived, const std::optional<ArrivedFrame>& newest);

// One live track's frames in the order they come, 90 kHz. The newest frame is placed by LivePlace
// and moves the track's line; distances between frames (a picture shown before the newest, a
// picture's decoding before its showing) are stretched or squeezed as the newest's step was, so
// the order in which they are shown holds whatever the clock does. One owner thread.
class LiveLine {
public:
    // The newest frame, `ticks` on its own clock and `stamped` where the caller's line puts it:
    // how far the line moves (0 when the stamp is believed).
    int64_t Advance(int64_t ticks, int64_t stamped, int64_t arrived);
    // Where a frame shown before the newest, at `ticks` on its clock, lies; none when it lies
    // further behind than the bound (a clock that went back: a newest frame of its own).
    std::optional<int64_t> Behind(int64_t ticks) const;
    // `distance` on the frames' clock as the newest's step scaled it.
    int64_t Scaled(int64_t distance) const { return distance * m_stretchPlaced / m_stretchStamped; }

private:
    std::optional<ArrivedFrame> m_newest;
    int64_t m_latest = 0;  // the newest frame's time on its own clock
    // How the newest's step from the one before was scaled to follow the arrival: placed /
    // stamped.
    int64_t m_stretchPlaced = 1;
    int64_t m_stretchStamped = 1;
};

}  // namespace morvex
