#include "TsRemuxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include "TsMediaHeader.h"

namespace ravlink {

namespace {
// Seven transport packets: one write per flushed packet stays small and whole.
constexpr int kIoBufferSize = 188 * 7;
constexpr AVRational k90kHz{1, 90000};
constexpr int64_t kNoTime = media::StampRuns::kNoTime;

int64_t To90kHz(int64_t stamp, AVRational timeBase)
{
    return stamp == AV_NOPTS_VALUE ? kNoTime : av_rescale_q(stamp, timeBase, k90kHz);
}
}  // namespace

TsRemuxer::~TsRemuxer()
{
    if (m_output == nullptr)
        return;
    if (m_output->pb != nullptr) {
        av_freep(&m_output->pb->buffer);
        avio_context_free(&m_output->pb);
    }
    avformat_free_context(m_output);
}

bool TsRemuxer::Setup(const AVFormatContext& input)
{
    if (avformat_alloc_output_context2(&m_output, nullptr, "mpegts", nullptr) < 0)
        return false;
    m_input = &input;
    m_outputIndex.assign(input.nb_streams, -1);
    const int video = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_VIDEO,
                                          -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(const_cast<AVFormatContext*>(&input), AVMEDIA_TYPE_AUDIO,
                                          -1, -1, nullptr, 0);
    const bool hasVideo =
        video >= 0 && TsVideoCodecOf(*input.streams[video]->codecpar) != 0 && AddStream(video);
    const bool hasAudio =
        audio >= 0 && TsAudioCodecOf(*input.streams[audio]->codecpar) != 0 && AddStream(audio);
    if (!hasVideo && !hasAudio)
        return false;
    m_header = MakeTsMediaHeader(hasVideo ? input.streams[video]->codecpar : nullptr,
                                 hasAudio ? input.streams[audio]->codecpar : nullptr);

    auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr)
        return false;
    m_output->pb =
        avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, &WriteBytes, nullptr);
    if (m_output->pb == nullptr) {
        av_free(buffer);
        return false;
    }
    // Every packet leaves at once: the host feeds a live player.
    m_output->flags |= AVFMT_FLAG_CUSTOM_IO | AVFMT_FLAG_FLUSH_PACKETS;
    return true;
}

bool TsRemuxer::AddStream(int inputIndex)
{
    const AVStream* in = m_input->streams[inputIndex];
    AVStream* out = avformat_new_stream(m_output, nullptr);
    if (out == nullptr || avcodec_parameters_copy(out->codecpar, in->codecpar) < 0)
        return false;
    out->codecpar->codec_tag = 0;
    out->time_base = in->time_base;
    m_outputIndex[inputIndex] = out->index;
    return true;
}

bool TsRemuxer::WriteHeader()
{
    return avformat_write_header(m_output, nullptr) >= 0;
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
    const int64_t length = packet->duration > 0 ? To90kHz(packet->duration, stream.time_base) : 0;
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
    if (out < 0 || !Place(packet, *m_input->streams[packet->stream_index]))
        return false;
    av_packet_rescale_ts(packet, k90kHz, m_output->streams[out]->time_base);
    packet->stream_index = out;
    packet->pos = -1;
    return av_write_frame(m_output, packet) >= 0;
}

void TsRemuxer::Finish()
{
    av_write_trailer(m_output);
}

int TsRemuxer::WriteBytes(void* remuxer, uint8_t* data, int size)
{
    static_cast<TsRemuxer*>(remuxer)->m_sink(data, size);
    return size;
}

}  // namespace ravlink
