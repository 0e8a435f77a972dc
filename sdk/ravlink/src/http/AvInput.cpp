#include "AvInput.h"

#include <cstring>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Ravlink.h"
#include "ResultMapping.h"
#include "Watchdog.h"

namespace ravlink {

namespace {
// Network protocols only; libavformat hands the list on to every nested open (playlists, segments,
// keys), so a "file:" segment in a playlist fails like the URL itself would.
constexpr const char* kProtocolWhitelist = "http,https,tcp,tls,crypto";
}  // namespace

AvInput::~AvInput()
{
    avformat_close_input(&m_context);
}

int32_t AvInput::Open(const std::string& url)
{
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        return RVL_ERR_CONNECT;
    context->interrupt_callback.callback = &Watchdog::Interrupt;
    context->interrupt_callback.opaque = &m_watchdog;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocolWhitelist, 0);
    int result = avformat_open_input(&context, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0)  // the context is freed by the failed open
        return RvlErrorFromAv(result, m_watchdog.Expired());
    m_context = context;
    result = avformat_find_stream_info(m_context, nullptr);
    return result < 0 ? RvlErrorFromAv(result, m_watchdog.Expired()) : RVL_OK;
}

int AvInput::Read(AVPacket* packet)
{
    return av_read_frame(m_context, packet);
}

bool AvInput::EndedNormally(int readResult) const
{
    // A connection that broke leaves its error behind; a live playlist (one without a length) has
    // no end of its own, so its end means the server went away.
    if (readResult != AVERROR_EOF || (m_context->pb != nullptr && m_context->pb->error < 0))
        return false;
    const bool livePlaylist =
        std::strcmp(m_context->iformat->name, "hls") == 0 && m_context->duration == AV_NOPTS_VALUE;
    return !livePlaylist;
}

}  // namespace ravlink
