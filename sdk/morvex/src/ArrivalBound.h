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

// Where a frame went and where its arrival put it, 90 kHz on one line.
struct ArrivedFrame {
    int64_t placed = 0;
    int64_t arrived = 0;
};

// Where a live frame stamped at `stamped` that arrived at `arrived` lies, given the newest frame
// placed before it (none for a track's first).
int64_t LivePlace(int64_t stamped, int64_t arrived, const std::optional<ArrivedFrame>& newest);

}  // namespace morvex
