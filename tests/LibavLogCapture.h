// What FFmpeg's libraries log in this process, at one level and above, while the object lives;
// one object at a time.
#pragma once

#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string>

extern "C" {
#include <libavutil/log.h>
}

class LibavLogCapture {
public:
    // `mostVerbose`: the most verbose level kept (AV_LOG_WARNING keeps warnings and errors).
    explicit LibavLogCapture(int mostVerbose)
    {
        const std::lock_guard<std::mutex> guard(s_lock);
        s_mostVerbose = mostVerbose;
        s_text.clear();
        av_log_set_callback(&LibavLogCapture::Take);
    }
    ~LibavLogCapture() { av_log_set_callback(&av_log_default_callback); }
    LibavLogCapture(const LibavLogCapture&) = delete;
    LibavLogCapture& operator=(const LibavLogCapture&) = delete;

    static std::string Text()
    {
        const std::lock_guard<std::mutex> guard(s_lock);
        return s_text;
    }

private:
    static void Take(void* context, int level, const char* format, va_list arguments)
    {
        if (level > s_mostVerbose)
            return;
        char line[2048];
        int printPrefix = 1;
        av_log_format_line(context, level, format, arguments, line, sizeof line, &printPrefix);
        const std::lock_guard<std::mutex> guard(s_lock);
        s_text += line;
    }

    static inline std::mutex s_lock;
    static inline std::atomic<int> s_mostVerbose{AV_LOG_INFO};
    static inline std::string s_text;
};
