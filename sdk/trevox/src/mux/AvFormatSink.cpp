#include "mux/AvFormatSink.h"

#include "LibraryFailure.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace trevox {
namespace {

bool IsG711(const AVCodecParameters* par)
{
    return par != nullptr &&
           (par->codec_id == AV_CODEC_ID_PCM_ALAW || par->codec_id == AV_CODEC_ID_PCM_MULAW);
}

// The muxer and, for G.711 in an ISO file, the major brand the file keeps.
const char* MuxerOf(Container container, bool g711, const char** brand)
{
    *brand = nullptr;
    switch (container) {
        case Container::Mp4:
            *brand = g711 ? "isom" : nullptr;
            return g711 ? "mov" : "mp4";
        case Container::ThreeGp:
            *brand = g711 ? "3gp6" : nullptr;
            return g711 ? "mov" : "3gp";
        case Container::Mov:
            return "mov";
        case Container::Avi:
            return "avi";
        case Container::Flv:
            return "flv";
        default:
            return nullptr;
    }
}

}  // namespace

AvFormatSink::~AvFormatSink()
{
    Release();
}

void AvFormatSink::Release()
{
    if (m_format == nullptr) {
        return;
    }
    if ((m_format->oformat->flags & AVFMT_NOFILE) == 0) {
        avio_closep(&m_format->pb);
    }
    avformat_free_context(m_format);
    m_format = nullptr;
}

// AVI has no time stamps: a stream's time base is its index step, so video counts pictures and
// audio counts samples. A finer base would write an empty index entry for every unused tick.
AVRational AvFormatSink::TimeBaseOf(const AVCodecParameters* par, AVRational frameRate) const
{
    if (m_container != Container::Avi) {
        return kTimeBase90k;
    }
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
        return frameRate.num > 0 && frameRate.den > 0 ? av_inv_q(frameRate) : kTimeBase90k;
    }
    return par->sample_rate > 0 ? AVRational{1, par->sample_rate} : kTimeBase90k;
}

bool AvFormatSink::AddStream(const AVCodecParameters* par, AVRational frameRate, int& index)
{
    AVStream* stream = avformat_new_stream(m_format, nullptr);
    if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, par) < 0) {
        return false;
    }
    stream->codecpar->codec_tag = 0;
    stream->time_base = TimeBaseOf(par, frameRate);
    stream->sample_aspect_ratio = par->sample_aspect_ratio;
    index = stream->index;
    return true;
}

bool AvFormatSink::Open(const std::string& path, const OutputStreams& streams)
{
    const char* brand = nullptr;
    const char* muxer = MuxerOf(m_container, IsG711(streams.audio), &brand);
    if (muxer == nullptr ||
        avformat_alloc_output_context2(&m_format, nullptr, muxer, path.c_str()) < 0) {
        return false;
    }
    if ((streams.video != nullptr && !AddStream(streams.video, streams.frameRate, m_videoIndex)) ||
        (streams.audio != nullptr && !AddStream(streams.audio, streams.frameRate, m_audioIndex))) {
        return false;
    }
    if (m_videoIndex >= 0) {
        m_format->streams[m_videoIndex]->avg_frame_rate = streams.frameRate;
    }
    AVDictionary* options = nullptr;
    if (brand != nullptr) {
        av_dict_set(&options, "brand", brand, 0);
    }
    int result = avio_open(&m_format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        NoteLibraryFailure(FailedStep::Write, result);
    } else {
        result = Noted(avformat_write_header(m_format, &options));
    }
    av_dict_free(&options);
    m_headerWritten = result >= 0;
    return m_headerWritten;
}

// A failure of the muxer is the file's when the file refused the bytes, otherwise the muxer's
// refusal of what it was given.
int AvFormatSink::Noted(int result) const
{
    if (result < 0) {
        const int written = m_format->pb != nullptr ? m_format->pb->error : 0;
        NoteLibraryFailure(written < 0 ? FailedStep::Write : FailedStep::Mux,
                           written < 0 ? written : result);
    }
    return result;
}

bool AvFormatSink::Write(bool video, const AVPacket& packet)
{
    const int index = video ? m_videoIndex : m_audioIndex;
    if (!m_headerWritten || index < 0) {
        return false;
    }
    AVPacket* copy = av_packet_clone(&packet);
    if (copy == nullptr) {
        return false;
    }
    copy->stream_index = index;
    av_packet_rescale_ts(copy, kTimeBase90k, m_format->streams[index]->time_base);
    // Muxers refuse a decode time that does not grow; a source that repeats one, or two that
    // fall on one tick of a coarse time base, is nudged on.
    int64_t& last = m_lastDts[video ? 0 : 1];
    if (video && m_container == Container::Avi && last == INT64_MIN &&
        copy->dts != AV_NOPTS_VALUE && copy->dts > 0 && !WriteEmptyStart(index)) {
        av_packet_free(&copy);
        return false;
    }
    if (copy->dts != AV_NOPTS_VALUE) {
        if (last != INT64_MIN && copy->dts <= last) {
            copy->dts = last + 1;
        }
        if (copy->pts != AV_NOPTS_VALUE && copy->pts < copy->dts) {
            copy->pts = copy->dts;
        }
        last = copy->dts;
    }
    const bool written = Noted(av_interleaved_write_frame(m_format, copy)) >= 0;
    av_packet_free(&copy);
    return written;
}

// AVI's muxer puts its first chunk at the start, whatever the picture's time, and leaves ticks
// empty only between chunks: an empty first chunk lets a first picture that comes after the
// sound's start keep its time.
bool AvFormatSink::WriteEmptyStart(int index)
{
    AVPacket* empty = av_packet_alloc();
    if (empty == nullptr) {
        return false;
    }
    empty->stream_index = index;
    empty->pts = 0;
    empty->dts = 0;
    m_lastDts[0] = 0;
    const bool written = Noted(av_interleaved_write_frame(m_format, empty)) >= 0;
    av_packet_free(&empty);
    return written;
}

bool AvFormatSink::Close()
{
    if (m_format == nullptr) {
        return false;
    }
    const bool finished = m_headerWritten && Noted(av_write_trailer(m_format)) >= 0;
    m_headerWritten = false;
    Release();
    return finished;
}

int64_t AvFormatSink::BytesWritten() const
{
    return m_format != nullptr && m_format->pb != nullptr ? avio_tell(m_format->pb) : 0;
}

}  // namespace trevox
