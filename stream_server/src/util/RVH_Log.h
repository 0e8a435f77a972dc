// The module's one log function and its sink. Every line goes out as "#<thread id> <text>" on
// standard output, up to the information level (3 error, 4 warning, 5 notice, 6 information; 7
// debug, the routine lines, is left out), a repeated line once an interval with its count (see
// vrt::RepeatedLines). A sink set in place of standard output gets every line.
#pragma once

namespace pelliton {

enum RVH_LogLevel {
    RVH_LOG_ERROR = 3,
    RVH_LOG_WARNING = 4,
    RVH_LOG_NOTICE = 5,
    RVH_LOG_INFO = 6,
    RVH_LOG_DEBUG = 7,
};

// Receives each formatted text (at most 1023 characters); may be called from any thread.
using RVH_LogSink = void (*)(int level, const char* text);

void RVH_Log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Prints "#%d %s", adding a line feed when the text has none.
void RVH_StdoutLogSink(int level, const char* text);

// Points the module's log function at another sink (tests capture lines); returns the previous one.
RVH_LogSink RVH_SetLogSink(RVH_LogSink sink);

}  // namespace pelliton
