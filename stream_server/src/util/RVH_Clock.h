// Time values of the module: the wall clock, and the monotonic clock that deadlines use by
// default (a server takes another clock so tests can move time).
#pragma once

#include <cstdint>
#include <functional>

namespace pelliton {

struct RVH_TimeVal {
    int64_t sec = 0;
    int64_t usec = 0;
};

bool operator<(const RVH_TimeVal& a, const RVH_TimeVal& b);
RVH_TimeVal RVH_AddSeconds(const RVH_TimeVal& t, int seconds);
// Milliseconds from now to then, 0 when then has passed.
int64_t RVH_MillisUntil(const RVH_TimeVal& now, const RVH_TimeVal& then);

using RVH_ClockFn = std::function<RVH_TimeVal()>;

// Seconds and microseconds since 1970-01-01 00:00 UTC; a null output is left alone. 0.
int RVH_WallClock(int64_t* seconds, int64_t* microseconds);
RVH_TimeVal RVH_MonotonicClock();

}  // namespace pelliton
