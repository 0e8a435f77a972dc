/*
 * Runs one libavformat RTP muxer per stream and collects what they emit in a single file. Write
 * hands a packet to the stream's muxer, which cuts it up and calls WritePacket back through its
 * I/O context; that callback frames the piece and writes it. Both channels share m_file, and
 * m_failed remembers a failed write for the life of the sink. The callback holds the address of
 * its Channel, so the sink must stay in place while a channel is open.
 */
#include "mux/RtpFileSink.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "media/MediaHeaderReader.h"
#include "mux/HeaderOfStreams.h"

namespace trevox {
namespace {

constexpr int kMaxPacketSize = 1412;  // 12-byte header and 1400 payload bytes
constexpr int kIoBufferSize = 64 * 1024;
constexpr uint8_t kInterleaveMark = '$';
// Dynamic payload types: video 96, audio 97, as a session description of ours would name them.
constexpr int kVideoPayloadType = 96;
constexpr int kAudioPayloadType = 97;

// These codecs have a number fixed by the RTP audio/video profile, so the muxer picks it; the
// others are given a dynamic one in OpenChannel.
bool HasStaticPayloadType(AVCodecID id)
{
    return id == AV_CODEC_ID_PCM_MULAW || id == AV_CODEC_ID_PCM_ALAW || id == AV_CODEC_ID_MP2 ||
           id == AV_CODEC_ID_ADPCM_G722 || id == AV_CODEC_ID_MJPEG;
}

}  // namespace

RtpFileSink::~RtpFileSink()
{
    CloseChannel(m_video);
    CloseChannel(m_audio);
}

// Called by libavformat with one finished RTP packet. For 1412 bytes (0x0584) on channel 0 the
// frame is 24 00 05 84. The length field has 16 bits, so a larger packet is refused. avio_write
// returns nothing to the muxer, hence m_failed, which Write and Close look at.
int RtpFileSink::WritePacket(void* opaque, uint8_t* data, int size)
{
    auto* channel = static_cast<Channel*>(opaque);
    RtpFileSink* self = channel->owner;
    const uint8_t frame[4] = {kInterleaveMark, channel->number, static_cast<uint8_t>(size >> 8),
                              static_cast<uint8_t>(size)};
    if (size > 0xFFFF || !self->m_file.Write(frame, sizeof(frame)) ||
        !self->m_file.Write(data, static_cast<size_t>(size))) {
        self->m_failed = true;
        return AVERROR(EIO);
    }
    return size;
}

bool RtpFileSink::OpenChannel(Channel& channel, const AVCodecParameters* par, uint8_t number)
{
    channel.owner = this;
    channel.number = number;
    if (avformat_alloc_output_context2(&channel.format, nullptr, "rtp", nullptr) < 0) {
        return false;
    }
    AVStream* stream = avformat_new_stream(channel.format, nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, par) < 0) {
        return false;
    }
    stream->time_base = kTimeBase90k;
    // L16 samples go out big-endian, so the muxer is told S16BE and Write swaps the bytes to
    // match.
    if (par->codec_id == AV_CODEC_ID_PCM_S16LE) {
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16BE;
        m_swapPcm = true;
    }
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    channel.format->pb =
        avio_alloc_context(buffer, kIoBufferSize, 1, &channel, nullptr, &WritePacket, nullptr);
    if (channel.format->pb == nullptr) {
        av_free(buffer);
        return false;
    }
    // The muxer takes its packet size from here while writing its header, so this must be set
    // before avformat_write_header.
    channel.format->pb->max_packet_size = kMaxPacketSize;
    AVDictionary* options = nullptr;
    // The file holds the media only; a sender report would be a packet of no stream.
    av_dict_set(&options, "rtpflags", "skip_rtcp", 0);
    if (!HasStaticPayloadType(par->codec_id)) {
        av_dict_set_int(&options, "payload_type",
                        number == 0 ? kVideoPayloadType : kAudioPayloadType, 0);
    }
    const bool opened = avformat_write_header(channel.format, &options) >= 0;
    av_dict_free(&options);
    return opened;
}

void RtpFileSink::CloseChannel(Channel& channel)
{
    if (channel.format == nullptr) {
        return;
    }
    if (channel.format->pb != nullptr) {
        // avio_context_free leaves the buffer alone, and libavformat may have replaced the one
        // allocated in OpenChannel, so the context's current pointer is freed.
        av_freep(&channel.format->pb->buffer);
        avio_context_free(&channel.format->pb);
    }
    avformat_free_context(channel.format);
    channel.format = nullptr;
}

bool RtpFileSink::Open(const std::string& path, const OutputStreams& streams)
{
    uint8_t header[MEDIA_HEADER_SIZE];
    media::WriteMediaHeader(HeaderOfStreams(SYSTEM_RTP, streams), header);
    // The media header is written before the channels open, so it stays ahead of anything their
    // muxers write.
    return m_file.Open(path) && m_file.Write(header, sizeof(header)) &&
           (streams.video == nullptr || OpenChannel(m_video, streams.video, 0)) &&
           (streams.audio == nullptr || OpenChannel(m_audio, streams.audio, 1));
}

bool RtpFileSink::Write(bool video, const AVPacket& packet)
{
    Channel& channel = video ? m_video : m_audio;
    if (channel.format == nullptr) {
        return false;
    }
    // A clone can share its data with the caller's packet, which the swap below must not change.
    AVPacket* copy = av_packet_clone(&packet);
    if (copy == nullptr || av_packet_make_writable(copy) < 0) {
        av_packet_free(&copy);
        return false;
    }
    if (!video && m_swapPcm) {
        for (int i = 0; i + 1 < copy->size; i += 2) {
            std::swap(copy->data[i], copy->data[i + 1]);
        }
    }
    copy->stream_index = 0;
    // The muxer may have set its own time base when the header was written. With 1/8000, a stamp
    // of 1800 becomes 160.
    av_packet_rescale_ts(copy, kTimeBase90k, channel.format->streams[0]->time_base);
    const bool written = av_write_frame(channel.format, copy) >= 0 && !m_failed;
    av_packet_free(&copy);
    return written;
}

bool RtpFileSink::Close()
{
    for (Channel* channel : {&m_video, &m_audio}) {
        if (channel->format != nullptr) {
            av_write_trailer(channel->format);
        }
        CloseChannel(*channel);
    }
    // Closed last, because the muxers write through this file.
    return m_file.Close() && !m_failed;
}

}  // namespace trevox
