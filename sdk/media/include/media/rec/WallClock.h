// Recorder times are a recorder's wall clock: calendar milliseconds with no zone. A UTC instant, such
// as a container's creation time, becomes one at the local wall clock.
#pragma once

#include <cstdint>

namespace media {

// The local wall-clock reading of `utcMs` (milliseconds since the epoch), as calendar milliseconds
// counted as if the local calendar were UTC; -1 for a negative instant or one the calendar cannot hold.
int64_t LocalWallClockMs(int64_t utcMs);

}  // namespace media
