// FFmpeg's own lines on their way into the process's log (the callback of CertificateRefusal
// hands each on here): at FFmpeg's default level only warnings and errors, as its information
// lines are routine (one for every playlist reload and segment a pulled HLS source fetches), and a
// repeated line once an interval with its count (vrt::RepeatedLines).
#pragma once

#include <cstdarg>

namespace ravlink {

void WriteLibavLine(void* context, int level, const char* format, va_list arguments);

}  // namespace ravlink
