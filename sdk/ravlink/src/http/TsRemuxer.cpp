#include "TsRemuxer.h"

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

#include "TsMediaHeader.h"
#include "media/aac/AacConfig.h"

namespace ravlink {

namespace {
// Seven transport packets: one write per flushed packet stays small and whole.
constexpr int kIoBufferSize = 188 * 7;
constexpr AVRational k90kHz{1, 90000};
constexpr int64_t kNoTime = media::StampRuns::kNoTime;
constexpr int kNotCarried = -1;
constexpr int kUnseen = -2;

int64_t To90kHz(int64_t stamp, AVRational timeBase)
{
    return stamp == AV_NOPTS_VALUE ? kNoTime : av_rescale_q(stamp, timeBase, k90kHz);
}
}  // namespace

TsRemuxer::~TsRemuxer()
{
    FreeOutput();
    if (m_io != nullptr) {
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
}

bool TsRemuxer::Setup(const AVFormatContext& input)
{
    m_input = &input;
    m_outputIndex.assign(input.nb_streams, kNotCarried);
    const int video = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_VIDEO,
                                          -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_AUDIO,
                                          -1, -1, nullptr, 0);
    if (video >= 0 && TsVideoCodecOf(*input.streams[video]->codecpar) != 0)
        m_video = video;
    if (audio >= 0 && TsAudioCodecOf(*input.streams[audio]->codecpar) != 0)
        m_audio = audio;
    if (m_video < 0 && m_audio < 0)
        return false;
    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr)
        return false;
    m_io = avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WriteBytes, nullptr);
    if (m_io == nullptr) {
        av_free(buffer);
        return false;
    }
    return StartOutput(nullptr);
}

bool TsRemuxer::StartOutput(const AVPacket* sample)
{
    if (avformat_alloc_output_context2(&m_output, nullptr, "mpegts", nullptr) < 0)
        return false;
    m_output->pb = m_io;
    // Every packet leaves at once: the host feeds a live player.
    m_output->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
    if ((m_video >= 0 && !AddStream(m_video, sample)) ||
        (m_audio >= 0 && !AddStream(m_audio, sample))) {
        FreeOutput();
        return false;
    }
    const auto chosen = [this](int input) {
        return input >= 0 ? m_output->streams[m_outputIndex[input]]->codecpar : nullptr;
    };
    m_header = MakeTsMediaHeader(chosen(m_video), chosen(m_audio));
    return true;
}

void TsRemuxer::FreeOutput()
{
    // The sink's context stays for the next output.
    if (m_output != nullptr)
        m_output->pb = nullptr;
    avformat_free_context(m_output);
    m_output = nullptr;
}

bool TsRemuxer::AddStream(int inputIndex, const AVPacket* sample)
{
    const AVStream* in = m_input->streams[inputIndex];
    AVStream* out = avformat_new_stream(m_output, nullptr);
    if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
        return false;
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    // The input probes only the streams it finds at its start: AAC that a later map names is
    // described by its first frame's header.
    media::AdtsHeader adts;
    if (sample != nullptr && sample->stream_index == inputIndex &&
        out->codecpar->codec_id == AV_CODEC_ID_AAC && out->codecpar->sample_rate <= 0 &&
        media::ReadAdtsHeader(sample->data, static_cast<std::size_t>(sample->size), adts)) {
        out->codecpar->sample_rate = static_cast<int>(media::AacSampleRate(adts.rateIndex));
        av_channel_layout_uninit(&out->codecpar->ch_layout);
        av_channel_layout_default(&out->codecpar->ch_layout, adts.channels);
    }
    m_outputIndex[inputIndex] = out->index;
    return true;
}

bool TsRemuxer::Adopt(const AVPacket& packet)
{
    const int index = packet.stream_index;
    if (m_output == nullptr || index < 0 || index >= static_cast<int>(m_input->nb_streams))
        return false;
    if (m_outputIndex.size() < m_input->nb_streams)
        m_outputIndex.resize(m_input->nb_streams, kUnseen);
    if (m_outputIndex[index] != kUnseen)
        return false;
    m_outputIndex[index] = kNotCarried;
    const AVCodecParameters& codec = *m_input->streams[index]->codecpar;
    if (codec.codec_type == AVMEDIA_TYPE_VIDEO && m_video < 0 && TsVideoCodecOf(codec) != 0)
        m_video = index;
    else if (codec.codec_type == AVMEDIA_TYPE_AUDIO && m_audio < 0 && TsAudioCodecOf(codec) != 0)
        m_audio = index;
    else
        return false;
    // What the muxer holds goes out under the map it was written with; a muxer that cannot
    // start again passes nothing on, and the source falls silent.
    av_write_trailer(m_output);
    FreeOutput();
    std::replace_if(
        m_outputIndex.begin(), m_outputIndex.end(), [](int out) { return out >= 0; }, kNotCarried);
    return StartOutput(&packet);
}

bool TsRemuxer::WriteHeader()
{
    if (m_output != nullptr && avformat_write_header(m_output, nullptr) >= 0)
        return true;
    // Nothing is written without a header.
    FreeOutput();
    return false;
}

bool TsRemuxer::Place(AVPacket* packet, const AVStream& stream)
{
    const media::StampRuns::Kind kind = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO
                                            ? media::StampRuns::kVideo
                                            : media::StampRuns::kAudio;
    int64_t dts = To90kHz(packet->dts, stream.time_base);
    int64_t pts = To90kHz(packet->pts, stream.time_base);
    // Sound is presented as it is decoded.
    if (dts == kNoTime && kind == media::StampRuns::kAudio)
        dts = pts;
    // The input times sound frames by a rate it probed; one that a later map named is timed by
    // its own header, as several frames of one PES packet follow at their length.
    const int64_t length =
        packet->duration > 0 ? To90kHz(packet->duration, stream.time_base)
        : kind == media::StampRuns::kAudio
            ? media::AdtsFrameTicks(packet->data, static_cast<std::size_t>(packet->size), 0)
            : 0;
    if (m_stamps.Place(kind, dts, pts, length) == media::StampRuns::Placement::Dropped)
        return false;
    packet->dts = dts;
    packet->pts = m_stamps.Present(kind, pts);
    packet->duration = length;
    return true;
}

bool TsRemuxer::Write(AVPacket* packet)
{
    if (packet->stream_index < 0 || packet->stream_index >= static_cast<int>(m_outputIndex.size()))
        return false;
    const int out = m_outputIndex[packet->stream_index];
    if (m_output == nullptr || out < 0 || !Place(packet, *m_input->streams[packet->stream_index]))
        return false;
    av_packet_rescale_ts(packet, k90kHz, m_output->streams[out]->time_base);
    packet->stream_index = out;
    packet->pos = -1;
    return av_write_frame(m_output, packet) >= 0;
}

void TsRemuxer::Finish()
{
    if (m_output != nullptr)
        av_write_trailer(m_output);
}

int TsRemuxer::WriteBytes(void* remuxer, uint8_t* data, int size)
{
    static_cast<TsRemuxer*>(remuxer)->m_sink(data, size);
    return size;
}

}  // namespace ravlink
