/*
 * Formats a log line and hands it to the current sink, an atomic pointer that can be swapped while
 * other threads log. The level and repeat filters apply to the standard output sink alone.
 */
#include "util/RVH_Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "vrt/RepeatedLines.h"

namespace pelliton {

namespace {
constexpr int kLineMax = 1024;
std::atomic<RVH_LogSink> g_sink{&RVH_StdoutLogSink};
}  // namespace

void RVH_StdoutLogSink(int, const char* text)
{
    const int id = static_cast<int>(gettid());
    if (std::strchr(text, '\n') != nullptr)
        std::printf("#%d %s", id, text);
    else
        std::printf("#%d %s\n", id, text);
    std::fflush(stdout);
}

void RVH_Log(int level, const char* format, ...)
{
    // Loaded once, so the filter decision and the final call concern the same sink even if another
    // thread swaps it meanwhile.
    const RVH_LogSink sink = g_sink.load();
    long heldBack = 0;
    if (sink == &RVH_StdoutLogSink &&
        (level > RVH_LOG_INFO || !vrt::RepeatedLines::Process().Pass(format, heldBack)))
        return;
    char text[kLineMax];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    sink(level, vrt::RepeatedLines::WithHeldBack(text, heldBack).c_str());
}

RVH_LogSink RVH_SetLogSink(RVH_LogSink sink)
{
    // A null sink restores standard output, so g_sink is never null when called.
    return g_sink.exchange(sink != nullptr ? sink : &RVH_StdoutLogSink);
}

}  // namespace pelliton
