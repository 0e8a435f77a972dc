#include "proto/RVH_HttpDate.h"

#include <cstdio>
#include <string>

namespace pelliton {

const std::string& RVH_HttpDate(time_t when)
{
    // Every reply asks, and the text changes once a second: each thread keeps its last one.
    thread_local time_t cachedWhen = -1;
    thread_local std::string cachedText;
    if (when == cachedWhen)
        return cachedText;
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    tm utc{};
    gmtime_r(&when, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    cachedWhen = when;
    cachedText = text;
    return cachedText;
}

}  // namespace pelliton
