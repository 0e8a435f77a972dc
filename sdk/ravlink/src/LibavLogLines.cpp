#include "LibavLogLines.h"

#include <cstdio>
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

// Each pulled stream logs through contexts of its own: the same complaint of two cameras is two
// lines, so one camera's repeats never hold back another's.
std::string KeyOf(const void* context, const char* format)
{
    char source[32];
    std::snprintf(source, sizeof source, "%p ", context);
    return source + std::string(format);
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
    if (!vrt::RepeatedLines::Process().Pass(KeyOf(context, format), heldBack))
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
