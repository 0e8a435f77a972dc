#include "AvInput.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "CertificateCheck.h"
#include "Ravlink.h"
#include "ResultMapping.h"
#include "Watchdog.h"
#include "media/StreamDiscard.h"

namespace ravlink {

namespace {
// Network protocols only; libavformat hands the list on to every nested open (playlists, segments,
// keys), so a "file:" segment in a playlist fails like the URL itself would.
constexpr const char* kProtocolWhitelist = "http,https,tcp,tls,crypto";
// A playlist read back at the end is looked at this far.
constexpr std::size_t kMaxPlaylistBytes = 1 << 20;

// Every open takes the network protocols above and, for https, a server that proves its name with a
// certificate the machine trusts: the system's authorities, or those of the file SSL_CERT_FILE
// names, as other programs on Linux take them. libavformat alone would take any certificate.
void SetOpenOptions(AVDictionary** options)
{
    av_dict_set(options, "protocol_whitelist", kProtocolWhitelist, 0);
    av_dict_set(options, "tls_verify", "1", 0);
    const char* trusted = std::getenv("SSL_CERT_FILE");
    if (trusted != nullptr && *trusted != '\0')
        av_dict_set(options, "ca_file", trusted, 0);
}

// A server's HTTP answer: the connection and its certificate were good.
bool IsHttpStatus(int result)
{
    switch (result) {
        case AVERROR_HTTP_BAD_REQUEST:
        case AVERROR_HTTP_UNAUTHORIZED:
        case AVERROR_HTTP_FORBIDDEN:
        case AVERROR_HTTP_NOT_FOUND:
        case AVERROR_HTTP_OTHER_4XX:
        case AVERROR_HTTP_SERVER_ERROR:
            return true;
        default:
            return false;
    }
}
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
    m_userInfo = UrlUserInfo(url);
    context->opaque = this;
    context->io_open = &AvInput::OpenWithUserInfo;
    AVDictionary* options = nullptr;
    SetOpenOptions(&options);
    // A playlist's reused connection would ask for the next segment under the bare URL, be refused
    // and only then come to our io_open: with a password every segment gets its own connection.
    if (!m_userInfo.userInfo.empty())
        av_dict_set(&options, "http_persistent", "0", 0);
    // A playlist's segments are demuxed apart, out of reach of the discard below: a stream that
    // their demuxer probes (private data, a camera's metadata once a second) would hold the other
    // streams' packets until it has seen many of its own. Their stream types name what is passed
    // on, so one packet ends any probe.
    av_dict_set(&options, "seg_format_options", "max_probe_packets=1", 0);
    int result = avformat_open_input(&context, m_userInfo.bare.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result < 0) {  // the context is freed by the failed open
        const int32_t error = RvlErrorFromAv(result, m_watchdog.Expired());
        // libavformat tells a refused certificate only as a failure to connect: our own handshake
        // says whether that was the cause. A server's answer (a status) never is.
        if (error == RVL_ERR_CONNECT && !IsHttpStatus(result) &&
            CertificateCheck::Refuses(m_userInfo.bare, m_watchdog))
            return RVL_ERR_CERTIFICATE;
        return error;
    }
    m_context = context;
    // Only pictures and sound go on to the host.
    m_streamsSeen = media::DiscardUnpassedStreams(*m_context, 0, &media::IsPictureOrSound);
    result = avformat_find_stream_info(m_context, nullptr);
    if (result < 0)
        return RvlErrorFromAv(result, m_watchdog.Expired());
    // A stream that a later program map names (a camera's metadata on a new PID) can bring its
    // first packet in the read that met the map, before Read discards it: its stream type names
    // it, so one packet ends its probe, which would otherwise hold every other stream's packets
    // until it has seen many of its own.
    m_context->max_probe_packets = 1;
    return RVL_OK;
}

int AvInput::OpenWithUserInfo(AVFormatContext* context, AVIOContext** io, const char* url,
                              int flags, AVDictionary** options)
{
    const auto* self = static_cast<const AvInput*>(context->opaque);
    AVDictionary* own = nullptr;
    AVDictionary** dictionary = options != nullptr ? options : &own;
    // The same protocols and trust as the input itself, for this open and the ones it makes.
    SetOpenOptions(dictionary);
    const int result = avio_open2(io, self->m_userInfo.Restore(url).c_str(), flags,
                                  &context->interrupt_callback, dictionary);
    av_dict_free(&own);
    return result;
}

int AvInput::Read(AVPacket* packet)
{
    const int result = av_read_frame(m_context, packet);
    // The streams a later program map added are read only when they are passed on.
    m_streamsSeen =
        media::DiscardUnpassedStreams(*m_context, m_streamsSeen, &media::IsPictureOrSound);
    return result;
}

bool AvInput::IsPlaylist() const
{
    return std::strcmp(m_context->iformat->name, "hls") == 0;
}

bool AvInput::EndedNormally(int readResult) const
{
    // A connection that broke leaves its error behind; a live playlist (one without a length) has
    // no end of its own, so its end means the server went away.
    const int error =
        m_context->pb != nullptr && m_context->pb->error < 0 ? m_context->pb->error : readResult;
    if (error != AVERROR_EOF && !(error == AVERROR(EIO) && ClosedBodyOfNoLength()))
        return false;
    const bool livePlaylist = IsPlaylist() && m_context->duration == AV_NOPTS_VALUE;
    return !livePlaylist || PlaylistFinished();
}

bool AvInput::ClosedBodyOfNoLength() const
{
    // libavformat takes every close of such a body for one that came too early.
    return !IsPlaylist() && m_context->pb != nullptr && avio_size(m_context->pb) < 0;
}

bool AvInput::PlaylistFinished() const
{
    // One more load of the playlist, through the same open as every other: a server that ended
    // its stream lists the end mark, one that went away answers nothing.
    AVIOContext* io = nullptr;
    if (m_context->io_open(m_context, &io, m_context->url, AVIO_FLAG_READ, nullptr) < 0)
        return false;
    std::string text;
    unsigned char buffer[4096];
    int got = 0;
    while (text.size() < kMaxPlaylistBytes && (got = avio_read(io, buffer, sizeof buffer)) > 0)
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    avio_closep(&io);
    return text.find("#EXT-X-ENDLIST") != std::string::npos;
}

}  // namespace ravlink
