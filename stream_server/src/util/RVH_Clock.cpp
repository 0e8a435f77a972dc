/*
 * Reads the system clocks into second and microsecond pairs and does the arithmetic for deadlines.
 * Comparison assumes usec stays below one million, which Read ensures and RVH_AddSeconds
 * preserves.
 */
#include "util/RVH_Clock.h"

#include <ctime>

namespace pelliton {

namespace {
RVH_TimeVal Read(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return RVH_TimeVal{ts.tv_sec, ts.tv_nsec / 1000};
}
}  // namespace

bool operator<(const RVH_TimeVal& a, const RVH_TimeVal& b)
{
    return a.sec < b.sec || (a.sec == b.sec && a.usec < b.usec);
}

RVH_TimeVal RVH_AddSeconds(const RVH_TimeVal& t, int seconds)
{
    return RVH_TimeVal{t.sec + seconds, t.usec};
}

int64_t RVH_MillisUntil(const RVH_TimeVal& now, const RVH_TimeVal& then)
{
    // The microsecond part may be negative and then corrects the seconds: from 5 s 900000 to 7 s
    // 100000 is 2000 - 800 = 1200 ms.
    const int64_t ms = (then.sec - now.sec) * 1000 + (then.usec - now.usec) / 1000;
    return ms > 0 ? ms : 0;
}

int RVH_WallClock(int64_t* seconds, int64_t* microseconds)
{
    const RVH_TimeVal now = Read(CLOCK_REALTIME);
    if (seconds != nullptr)
        *seconds = now.sec;
    if (microseconds != nullptr)
        *microseconds = now.usec;
    return 0;
}

RVH_TimeVal RVH_MonotonicClock()
{
    return Read(CLOCK_MONOTONIC);
}

}  // namespace pelliton
