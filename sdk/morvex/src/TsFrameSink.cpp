#include "TsFrameSink.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "Morvex.h"
#include "media/aac/AacConfig.h"

namespace morvex {

namespace {
constexpr int kIoBufferBytes = 32 * 1024;
constexpr int64_t kRestartStep = 3600;  // one frame at 25 per second, 90 kHz
// Stands in for a sound rate the header does not give; nothing that is written says it.
constexpr int kUnknownRate = 48000;

AVCodecID AudioCodecId(uint16_t audioCodec)
{
    // G.711 and the other telephony codecs have no transport stream type; they stay out.
    switch (audioCodec) {
        case AUDIO_AAC:
            return AV_CODEC_ID_AAC;
        case AUDIO_MPEG:
            return AV_CODEC_ID_MP2;
        default:
            return AV_CODEC_ID_NONE;
    }
}
}  // namespace

std::unique_ptr<TsFrameSink> TsFrameSink::Create(const MediaHeader& header, PacketOutput& output)
{
    std::unique_ptr<TsFrameSink> sink(new TsFrameSink(output));
    if (!sink->Open(header))
        return nullptr;
    return sink;
}

TsFrameSink::~TsFrameSink()
{
    if (m_context == nullptr)
        return;
    if (m_context->pb != nullptr) {
        av_freep(&m_context->pb->buffer);
        avio_context_free(&m_context->pb);
    }
    avformat_free_context(m_context);
}

bool TsFrameSink::Open(const MediaHeader& header)
{
    if (header.videoCodec != VIDEO_H264 && header.videoCodec != VIDEO_H265)
        return false;
    if (avformat_alloc_output_context2(&m_context, nullptr, "mpegts", nullptr) < 0)
        return false;
    auto* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
    m_context->pb =
        avio_alloc_context(ioBuffer, kIoBufferBytes, 1, this, nullptr, &WritePacket, nullptr);
    if (m_context->pb == nullptr) {
        av_free(ioBuffer);
        return false;
    }
    AVStream* video = avformat_new_stream(m_context, nullptr);
    if (video == nullptr)
        return false;
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id =
        header.videoCodec == VIDEO_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264;
    video->time_base = AVRational{1, 90000};
    const AVCodecID audioCodec = AudioCodecId(header.audioCodec);
    if (audioCodec != AV_CODEC_ID_NONE) {
        AVStream* audio = avformat_new_stream(m_context, nullptr);
        if (audio == nullptr)
            return false;
        audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        audio->codecpar->codec_id = audioCodec;
        // The muxer wants a rate for every sound stream, though a transport stream does not
        // carry it and the frames (ADTS, MPEG audio) name their own: a header that does not know
        // it (its source's first sound lies past what a probe reads, behind large pictures) still
        // gets its sound; only raw AAC frames, which no ADTS header can describe then, stay out.
        audio->codecpar->sample_rate =
            header.audioSampleRate > 0 ? static_cast<int>(header.audioSampleRate) : kUnknownRate;
        av_channel_layout_default(&audio->codecpar->ch_layout,
                                  header.audioChannels > 0 ? header.audioChannels : 1);
        audio->time_base = AVRational{1, 90000};
        m_audioStream = audio->index;
        m_aac = audioCodec == AV_CODEC_ID_AAC;
        if (m_aac)
            m_aacConfig = media::AacLcConfig(header.audioSampleRate, header.audioChannels);
    }
    AVDictionary* options = nullptr;
    // Audio frames leave at once instead of being gathered into larger PES packets.
    av_dict_set(&options, "pes_payload_size", "0", 0);
    const int result = avformat_write_header(m_context, &options);
    av_dict_free(&options);
    m_headerWritten = result >= 0;
    return m_headerWritten;
}

int TsFrameSink::WritePacket(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<TsFrameSink*>(opaque);
    self->m_written.insert(self->m_written.end(), data, data + size);
    return size;
}

void TsFrameSink::Put(const MediaFrame& frame)
{
    if (!frame.video && m_audioStream < 0)
        return;
    // A source that starts over (a file played again) continues the output's time line, since
    // the muxer and every reader need growing decoding times.
    if (frame.video && m_haveDts && frame.dts90k + m_offset <= m_lastDts)
        m_offset = m_lastDts + kRestartStep - frame.dts90k;
    const int64_t dts = frame.dts90k + m_offset;
    const int64_t pts = std::max(frame.pts90k + m_offset, dts);
    if (frame.video) {
        m_lastDts = dts;
        m_haveDts = true;
    }
    // Stream type 0x0F promises ADTS: a raw frame without it decodes nowhere, and one whose
    // configuration ADTS cannot say is left out. The header names the channels the frame holds:
    // the media header keeps what a camera announced, which its frames may contradict.
    std::vector<uint8_t> head;
    if (!frame.video && m_aac && !media::StartsWithAdts(frame.data.data(), frame.data.size())) {
        head = media::AdtsHeaderFor(m_aacConfig, frame.data.data(), frame.data.size());
        if (head.empty())
            return;
    }
    AVPacket* packet = av_packet_alloc();
    if (packet == nullptr ||
        av_new_packet(packet, static_cast<int>(head.size() + frame.data.size())) < 0) {
        av_packet_free(&packet);
        return;
    }
    std::copy(frame.data.begin(), frame.data.end(),
              std::copy(head.begin(), head.end(), packet->data));
    packet->stream_index = frame.video ? 0 : m_audioStream;
    packet->pts = pts;
    packet->dts = frame.video ? dts : pts;
    if (frame.key)
        packet->flags |= AV_PKT_FLAG_KEY;
    const int64_t writtenDts = packet->dts;
    const int result = av_write_frame(m_context, packet);
    av_packet_free(&packet);
    avio_flush(m_context->pb);
    if (result >= 0 && !m_written.empty()) {
        const bool key = frame.video && frame.key;
        m_output.Deliver(frame.video ? MORVEX_PACKET_VIDEO : MORVEX_PACKET_AUDIO,
                         key ? MORVEX_FRAME_KEY : MORVEX_FRAME_OTHER, writtenDts, pts, true,
                         m_written.data(), m_written.size());
    }
    m_written.clear();
}

}  // namespace morvex
