// FFmpeg's own lines on their way into the process's log: at FFmpeg's default level only warnings
// and errors, as its information lines are routine (one for every playlist reload and segment a
// pulled HLS source fetches), and a line repeated by the same context (one pulled stream's) once
// an interval with its count (vrt::RepeatedLines). Where FFmpeg's lines go is the program's
// choice, made once in its main: the layer itself never sets FFmpeg's process-wide log callback.
#pragma once

#include <cstdarg>

namespace ravlink {

void WriteLibavLine(void* context, int level, const char* format, va_list arguments);

// Makes WriteLibavLine FFmpeg's log callback for the whole process.
void InstallLibavLogLines();

}  // namespace ravlink
