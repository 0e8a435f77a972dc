/*
 * Opens a libavcodec decoder from a stream's parameters and turns its packets into timed blocks of
 * interleaved 16-bit samples. Decode sends one packet, drains the frames it yields and runs each
 * through the converter, whose callback copies the samples into a new block. Context, frame and
 * converter are reused from packet to packet, so calls on one decoder must not overlap.
 */
#include "decode/AudioDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kinetra {

AudioDecoder::AudioDecoder() : m_converter(media::SoundConverter::Output{2, AV_SAMPLE_FMT_S16, 0})
{
}

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const AVStream* stream)
{
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) {
        return nullptr;
    }
    std::unique_ptr<AudioDecoder> decoder(new AudioDecoder);
    decoder->m_context = avcodec_alloc_context3(codec);
    decoder->m_frame = av_frame_alloc();
    // Returning early is enough here: the destructor frees whichever of the two was allocated, and
    // both free functions accept null.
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
    av_frame_free(&m_frame);
}

void AudioDecoder::Decode(const AVPacket* packet, int64_t startPts, std::vector<AudioBlock>& out)
{
    if (avcodec_send_packet(m_context, packet) < 0) {
        return;
    }
    // Draining until no frame is left keeps the next send from being refused because output is
    // still waiting.
    while (avcodec_receive_frame(m_context, m_frame) == 0) {
        const int64_t pts = m_frame->best_effort_timestamp;
        // With a time base of 1/48000, pts 96000 and startPts 48000 give 1000 ms.
        const int64_t stampMs =
            pts == AV_NOPTS_VALUE
                ? 0
                : av_rescale_q(pts - startPts, m_context->pkt_timebase, AVRational{1, 1000});
        m_converter.Convert(*m_frame, [&](const media::SoundConverter::Piece& piece) {
            const auto* samples = reinterpret_cast<const int16_t*>(piece.planes[0]);
            AudioBlock block;
            block.channels = piece.channels;
            block.sampleRate = piece.sampleRate;
            block.stampMs = stampMs;
            // The count is per channel: 1024 stereo samples copy 2048 values.
            block.samples.assign(samples, samples + static_cast<size_t>(piece.samples) *
                                                        static_cast<size_t>(piece.channels));
            out.push_back(std::move(block));
            return true;
        });
        av_frame_unref(m_frame);
    }
}

void AudioDecoder::Flush()
{
    avcodec_flush_buffers(m_context);
}

}  // namespace kinetra
