// The HTTP or HLS input of one source, opened by libavformat with only network protocols allowed,
// so that neither the URL nor a playlist it loads can make it read a local file. Used by the
// source's opening thread, then by its reader thread.
#pragma once

#include <cstdint>
#include <string>

struct AVFormatContext;
struct AVPacket;

namespace ravlink {

class Watchdog;

class AvInput {
public:
    explicit AvInput(Watchdog& watchdog) : m_watchdog(watchdog) {}
    ~AvInput();
    AvInput(const AvInput&) = delete;
    AvInput& operator=(const AvInput&) = delete;

    // Opens and probes the streams; RVL_OK or an RvlError.
    int32_t Open(const std::string& url);
    const AVFormatContext* Context() const { return m_context; }
    // av_read_frame's result.
    int Read(AVPacket* packet);
    // Whether a read result is the normal end of the stream, not a lost connection.
    bool EndedNormally(int readResult) const;

private:
    Watchdog& m_watchdog;
    AVFormatContext* m_context = nullptr;
};

}  // namespace ravlink
