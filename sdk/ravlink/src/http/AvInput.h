// The HTTP or HLS input of one source, opened by libavformat with only network protocols allowed,
// so that neither the URL nor a playlist it loads can make it read a local file. Used by the
// source's opening thread, then by its reader thread.
#pragma once

#include <cstdint>
#include <string>

#include "http/UrlUserInfo.h"

struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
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
    // av_read_frame's result; a stream a later program map names is discarded unless it is
    // pictures or sound.
    int Read(AVPacket* packet);
    // Whether the input is a playlist (HLS), whose segments arrive whole.
    bool IsPlaylist() const;
    // Whether a read result is the normal end of the stream, not a lost connection: a live
    // playlist ends normally only when its server gave it the end mark.
    bool EndedNormally(int readResult) const;

private:
    // Whether the input is one answer whose length was not declared: its body ends where the
    // server closes the connection (RFC 9112 6.3), so that the close is its normal end.
    bool ClosedBodyOfNoLength() const;
    // Whether the playlist, loaded once more, carries the end mark.
    bool PlaylistFinished() const;
    // libavformat's io_open for every open of the input (in place of the default one, which logs
    // each URL it opens): the URL's user information goes back in only here.
    static int OpenWithUserInfo(AVFormatContext* context, AVIOContext** io, const char* url,
                                int flags, AVDictionary** options);

    Watchdog& m_watchdog;
    UrlUserInfo m_userInfo{""};
    AVFormatContext* m_context = nullptr;
    unsigned m_streamsSeen = 0;  // the streams already looked at for discarding
};

}  // namespace ravlink
