#include "decode/AudioDecoder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace kinetra {

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder);
    decoder->m_context = avcodec_alloc_context3(codec);
    decoder->m_frame = av_frame_alloc();
    if (decoder->m_context == nullptr || decoder->m_frame == nullptr ||
        avcodec_parameters_to_context(decoder->m_context, stream->codecpar) < 0) {
        return nullptr;
    }
    decoder->m_context->pkt_timebase = stream->time_base;
    if (avcodec_open2(decoder->m_context, codec, nullptr) < 0) {
        return nullptr;
    }
    return decoder;
}

AudioDecoder::~AudioDecoder()
{
    avcodec_free_context(&m_context);
    swr_free(&m_resampler);
    av_frame_free(&m_frame);
}

void AudioDecoder::Decode(const AVPacket* packet, int64_t startPts, std::vector<AudioBlock>& out)
{
    if (avcodec_send_packet(m_context, packet) < 0) {
        return;
    }
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        AudioBlock block;
        if (Convert(m_frame, block)) {
            const int64_t pts = m_frame->best_effort_timestamp;
            block.stampMs =
                pts == AV_NOPTS_VALUE
                    ? 0
                    : av_rescale_q(pts - startPts, m_context->pkt_timebase, AVRational{1, 1000});
            out.push_back(std::move(block));
        }
        av_frame_unref(m_frame);
    }
}

bool AudioDecoder::Convert(const AVFrame* frame, AudioBlock& block)
{
    if (frame->nb_samples <= 0 || frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) {
        return false;
    }
    if (m_resampler == nullptr) {
        AVChannelLayout outLayout{};
        // Zeroed: the copy first frees what its target holds, and stack bytes would read as a
        // custom layout's map.
        AVChannelLayout inLayout{};
        av_channel_layout_default(&outLayout, std::min(frame->ch_layout.nb_channels, 2));
        if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) {
            return false;
        }
        m_outChannels = outLayout.nb_channels;
        const bool ready =
            swr_alloc_set_opts2(&m_resampler, &outLayout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                &inLayout, static_cast<AVSampleFormat>(frame->format),
                                frame->sample_rate, 0, nullptr) >= 0 &&
            swr_init(m_resampler) >= 0;
        av_channel_layout_uninit(&inLayout);
        if (!ready) {
            swr_free(&m_resampler);
            return false;
        }
    }
    block.channels = m_outChannels;
    block.sampleRate = frame->sample_rate;
    const int capacity = swr_get_out_samples(m_resampler, frame->nb_samples);
    if (capacity <= 0) {
        return false;
    }
    block.samples.resize(static_cast<size_t>(capacity) * m_outChannels);
    auto* out = reinterpret_cast<uint8_t*>(block.samples.data());
    const int converted =
        swr_convert(m_resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                    frame->nb_samples);
    if (converted <= 0) {
        return false;
    }
    block.samples.resize(static_cast<size_t>(converted) * m_outChannels);
    return true;
}

void AudioDecoder::Flush()
{
    avcodec_flush_buffers(m_context);
}

}  // namespace kinetra
