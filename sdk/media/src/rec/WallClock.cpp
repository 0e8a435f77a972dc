/*
 * Turns UTC milliseconds into local wall-clock milliseconds by reading the local calendar fields
 * back as if they were UTC, or returns -1 on failure; at UTC+2, 0 gives 7200000.
 */
#include "media/rec/WallClock.h"

#include <ctime>

namespace media {

int64_t LocalWallClockMs(int64_t utcMs)
{
    if (utcMs < 0) {
        return -1;
    }
    const auto seconds = static_cast<std::time_t>(utcMs / 1000);
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return -1;
    }
    return static_cast<int64_t>(timegm(&local)) * 1000 + utcMs % 1000;
}

}  // namespace media
