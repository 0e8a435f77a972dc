#include "LibavLogLines.h"

#include <string>

extern "C" {
#include <libavutil/log.h>
}

#include "vrt/RepeatedLines.h"

namespace ravlink {

namespace {
void WriteDefault(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    av_log_default_callback(nullptr, level, format, arguments);
    va_end(arguments);
}
}  // namespace

void WriteLibavLine(void* context, int level, const char* format, va_list arguments)
{
    // A process that asked FFmpeg for more than its default still gets every line.
    if (level > AV_LOG_WARNING && av_log_get_level() <= AV_LOG_INFO)
        return;
    if (level > av_log_get_level() || format == nullptr)
        return;
    long heldBack = 0;
    if (!vrt::RepeatedLines::Process().Pass(format, heldBack))
        return;
    if (heldBack == 0) {
        av_log_default_callback(context, level, format, arguments);
        return;
    }
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(context, level, format, arguments, line, sizeof line, &printPrefix);
    WriteDefault(level, "%s", vrt::RepeatedLines::WithHeldBack(line, heldBack).c_str());
}

void InstallLibavLogLines()
{
    av_log_set_callback(&WriteLibavLine);
}

}  // namespace ravlink
