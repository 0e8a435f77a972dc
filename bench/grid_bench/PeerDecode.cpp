/*
 * Finds the video stream of a file and decodes it up to a wanted picture, keeping only the fact
 * that it came. Open must succeed before the other calls, which share its demuxer, decoder, packet
 * and frame. Both picture calls end in DecodeUntil, which pulls from the decoder first and reads
 * the file only when the decoder asks for input. Reading goes on from where the last call left it
 * unless a seek moves it.
 */
#include "PeerDecode.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bench {

PeerDecode::~PeerDecode()
{
    // These calls accept null pointers, so an Open that stopped halfway is cleaned up here too.
    av_frame_free(&m_frame);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_decoder);
    avformat_close_input(&m_format);
}

bool PeerDecode::Open(const std::string& path)
{
    if (avformat_open_input(&m_format, path.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(m_format, nullptr) < 0) {
        return false;
    }
    const AVCodec* codec = nullptr;
    m_stream = av_find_best_stream(m_format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (m_stream < 0 || codec == nullptr) {
        return false;
    }
    m_decoder = avcodec_alloc_context3(codec);
    m_packet = av_packet_alloc();
    m_frame = av_frame_alloc();
    if (m_decoder == nullptr || m_packet == nullptr || m_frame == nullptr ||
        avcodec_parameters_to_context(m_decoder, m_format->streams[m_stream]->codecpar) < 0) {
        return false;
    }
    m_decoder->pkt_timebase = m_format->streams[m_stream]->time_base;
    m_decoder->thread_count = 0;  // the ffmpeg tool's choice
    return avcodec_open2(m_decoder, codec, nullptr) >= 0;
}

bool PeerDecode::FirstPicture()
{
    return DecodeUntil(INT64_MIN);
}

bool PeerDecode::SeekPicture(int64_t ms)
{
    const AVStream* stream = m_format->streams[m_stream];
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // At 25 fps with a 1/90000 time base and start 0, ms = 2000 gives target 180000 and half 1800.
    // DecodeUntil(178200) then passes over the picture at 176400 and takes the one at 180000.
    const int64_t target = start + av_rescale_q(ms, AVRational{1, 1000}, stream->time_base);
    if (av_seek_frame(m_format, m_stream, target, AVSEEK_FLAG_BACKWARD) < 0) {
        return false;
    }
    // Drops pictures and references from before the seek, and ends draining if an earlier call
    // reached the end of the file.
    avcodec_flush_buffers(m_decoder);
    // The picture shown at `ms` is the one that starts within half a picture of it.
    const AVRational rate = av_guess_frame_rate(m_format, const_cast<AVStream*>(stream), nullptr);
    const int64_t half =
        rate.num > 0 ? av_rescale_q(1, av_inv_q(rate), stream->time_base) / 2 : int64_t{0};
    return DecodeUntil(target - half);
}

bool PeerDecode::DecodeUntil(int64_t pts)
{
    for (;;) {
        int result = avcodec_receive_frame(m_decoder, m_frame);
        if (result == 0) {
            const int64_t at = m_frame->best_effort_timestamp;
            av_frame_unref(m_frame);
            // INT64_MIN takes any picture, even one without a timestamp.
            if (pts == INT64_MIN || (at != AV_NOPTS_VALUE && at >= pts)) {
                return true;
            }
            continue;
        }
        if (result != AVERROR(EAGAIN)) {
            return false;
        }
        result = av_read_frame(m_format, m_packet);
        if (result < 0) {
            // A null packet starts draining. The nested call then gets the held pictures and at
            // last AVERROR_EOF, never EAGAIN, so it nests only once.
            return avcodec_send_packet(m_decoder, nullptr) >= 0 && DecodeUntil(pts);
        }
        if (m_packet->stream_index == m_stream) {
            result = avcodec_send_packet(m_decoder, m_packet);
        }
        av_packet_unref(m_packet);
        if (result < 0) {
            return false;
        }
    }
}

}  // namespace bench
