/*
 * Turns source packets into packets of the target codec through a decoder, a sound converter, a
 * sample FIFO and an encoder, all built by Open. Feed drives the chain: each decoded frame is
 * first placed in time, by queueing silence or raising m_cutSamples, then its converted pieces
 * pass QueuePiece, which pays off that cut, into the FIFO. EncodeFrames takes encoder-sized frames
 * out of it. Output stamps are a running count of samples, so each sample added to or kept out of
 * the FIFO shifts all the sound after it. A null packet ends the stream.
 */
#include "codec/AudioTranscoder.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
}

#include "codec/EncodeFrame.h"
#include "mux/OutputSink.h"

namespace trevox {
namespace {

constexpr int kNarrowBand = 8000;
constexpr int kWideBand = 16000;
constexpr int kG726BitRate = 16000;   // the 16 kbit/s flavour the media header names
constexpr int kFramesPerSecond = 25;  // sample codecs are cut in 40 ms frames

// Bit/s for a target that names none: AAC at 16000 Hz gets 32000, at 44100 Hz 64000. 0 is for
// codecs without a choice made here.
int DefaultBitRate(AVCodecID id, int rate)
{
    switch (id) {
        case AV_CODEC_ID_AAC:
            return rate <= kWideBand ? 32000 : 64000;
        case AV_CODEC_ID_MP2:
            return 64000;
        case AV_CODEC_ID_ADPCM_G726:
            return kG726BitRate;
        default:
            return 0;
    }
}

}  // namespace

// The telephone codecs have one rate here, which overrides both the wanted and the source's rate.
int AudioTranscoder::RateFor(const AVCodec* codec, AVCodecID id, int wanted, int sourceRate)
{
    switch (id) {
        case AV_CODEC_ID_PCM_ALAW:
        case AV_CODEC_ID_PCM_MULAW:
        case AV_CODEC_ID_ADPCM_G726:
            return kNarrowBand;
        case AV_CODEC_ID_ADPCM_G722:
            return kWideBand;
        default:
            break;
    }
    const int rate = wanted > 0 ? wanted : sourceRate;
    if (codec->supported_samplerates == nullptr) {
        return rate;
    }
    // The nearest rate the codec takes, the higher one on a tie.
    int best = codec->supported_samplerates[0];
    // The list ends with 0. With 16000 and 24000 on offer, 20000 lies 4000 from both and gives
    // 24000.
    for (const int* r = codec->supported_samplerates; *r != 0; ++r) {
        if (std::abs(*r - rate) < std::abs(best - rate) ||
            (std::abs(*r - rate) == std::abs(best - rate) && *r > best)) {
            best = *r;
        }
    }
    return best;
}

std::unique_ptr<AudioTranscoder> AudioTranscoder::Open(const AVCodecParameters* source,
                                                       AVRational timeBase, const Target& target)
{
    // The constructor is private, out of make_unique's reach. Each part is stored in the object as
    // it is made, so the destructor frees what exists on an early return.
    std::unique_ptr<AudioTranscoder> t(new AudioTranscoder);
    const AVCodec* encoder = avcodec_find_encoder(target.codec);
    t->m_sourceTimeBase = timeBase;
    t->m_decoder = OpenDecoder(source, timeBase);
    if (t->m_decoder == nullptr || encoder == nullptr) {
        return nullptr;
    }
    AVCodecContext* enc = AllocateEncoder(encoder);
    t->m_encoder = enc;
    if (enc == nullptr) {
        return nullptr;
    }
    enc->sample_rate = RateFor(encoder, target.codec, target.sampleRate, source->sample_rate);
    enc->sample_fmt = encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    av_channel_layout_default(&enc->ch_layout, 1);
    // One tick is one sample, which lets EncodeFrames use its plain sample count as the stamp.
    enc->time_base = AVRational{1, enc->sample_rate};
    const int bitRate = target.codec == AV_CODEC_ID_ADPCM_G726 ? kG726BitRate : target.bitRate;
    enc->bit_rate = bitRate > 0 ? bitRate : DefaultBitRate(target.codec, enc->sample_rate);
    if (target.globalHeader) {
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(enc, encoder, nullptr) < 0) {
        return nullptr;
    }
    t->m_converter = std::make_unique<media::SoundConverter>(media::SoundConverter::Output{
        enc->ch_layout.nb_channels, enc->sample_fmt, enc->sample_rate});
    // Sample codecs report a frame size of 0 and get one from the rate: 8000 Hz gives 320 samples.
    t->m_frameSize = enc->frame_size > 0 ? enc->frame_size : enc->sample_rate / kFramesPerSecond;
    t->m_output = avcodec_parameters_alloc();
    t->m_decodedFrame = av_frame_alloc();
    t->m_packet = av_packet_alloc();
    // Four frames are only the starting room; a write that needs more makes the FIFO grow.
    t->m_fifo = av_audio_fifo_alloc(enc->sample_fmt, 1, t->m_frameSize * 4);
    if (t->m_output == nullptr || t->m_decodedFrame == nullptr || t->m_packet == nullptr ||
        t->m_fifo == nullptr || avcodec_parameters_from_context(t->m_output, enc) < 0) {
        return nullptr;
    }
    return t;
}

AudioTranscoder::~AudioTranscoder()
{
    if (m_fifo != nullptr) {
        av_audio_fifo_free(m_fifo);
    }
    // These calls accept a pointer that is still null, so a transcoder that Open gave up halfway
    // is released here too.
    av_frame_free(&m_decodedFrame);
    av_packet_free(&m_packet);
    avcodec_parameters_free(&m_output);
    avcodec_free_context(&m_decoder);
    avcodec_free_context(&m_encoder);
}

bool AudioTranscoder::Encode(AVFrame* frame, const Emit& emit)
{
    return EncodeFrame(m_encoder, frame, m_packet, emit);
}

// Encodes the whole frames waiting in the FIFO and leaves the rest for the next call: 2500 samples
// in frames of 1024 give two frames and leave 452. With `drain` that rest goes out as a short
// frame if the codec takes one, and is dropped if not; then the encoder is flushed.
bool AudioTranscoder::EncodeFrames(bool drain, const Emit& emit)
{
    while (av_audio_fifo_size(m_fifo) >= m_frameSize || (drain && av_audio_fifo_size(m_fifo) > 0)) {
        const int count = std::min(av_audio_fifo_size(m_fifo), m_frameSize);
        AVFrame* frame = av_frame_alloc();
        if (frame == nullptr) {
            return false;
        }
        frame->nb_samples = count;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        bool ok = av_frame_get_buffer(frame, 0) >= 0 &&
                  av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->data), count) == count;
        // A codec of fixed frames takes a short last frame only when it says so.
        if (ok && count < m_frameSize &&
            (m_encoder->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) == 0 &&
            m_encoder->frame_size > 0) {
            av_frame_free(&frame);
            break;
        }
        frame->pts = m_samplesOut;
        m_samplesOut += count;
        ok = ok && Encode(frame, emit);
        av_frame_free(&frame);
        if (!ok) {
            return false;
        }
    }
    // A null frame makes the encoder give out what it still holds, after which it takes no more
    // frames.
    return !drain || Encode(nullptr, emit);
}

// Settles where the output begins against StartFrom's origin. With an origin of 90000 and a 48000
// Hz encoder, a first stamp of 81000 sets a cut of 4800 samples; one of 99000 queues 100 ms of
// silence, or without `silenceBefore` becomes the start itself. An unstamped frame leaves
// m_firstPresented unset, so the next frame is tried again.
bool AudioTranscoder::NoteFirstSample(const AVFrame* frame)
{
    m_firstPresented = PresentedAt90k(frame, m_sourceTimeBase);
    if (m_start == AV_NOPTS_VALUE || m_firstPresented == AV_NOPTS_VALUE ||
        m_firstPresented == m_start) {
        return true;
    }
    const int64_t from = m_firstPresented;
    m_firstPresented = m_start;
    if (from < m_start) {
        m_cutSamples = av_rescale(m_start - from, m_encoder->sample_rate, kTimeBase90k.den);
        return true;
    }
    if (!m_silenceBefore) {
        m_firstPresented = from;
        return true;
    }
    return QueueSilence(from - m_start);
}

// Pays off the pending cut before queueing, across pieces if need be: with 1500 samples to cut, a
// piece of 1024 is dropped whole and the next loses 476 and queues 548.
bool AudioTranscoder::QueuePiece(const media::SoundConverter::Piece& piece)
{
    const int cut = static_cast<int>(std::min<int64_t>(m_cutSamples, piece.samples));
    m_cutSamples -= cut;
    const int count = piece.samples - cut;
    if (count == 0) {
        return true;
    }
    // The encoder takes one channel: one plane, planar format or not.
    void* from = piece.planes[0] +
                 static_cast<ptrdiff_t>(cut) * av_get_bytes_per_sample(m_encoder->sample_fmt);
    return av_audio_fifo_write(m_fifo, &from, count) == count;
}

// Queues silence at the encoder's rate: 1800 ticks at 48000 Hz are 960 samples. A duration of 0
// queues nothing, so KeepTimeLine can pass on a shift of 0.
bool AudioTranscoder::QueueSilence(int64_t duration90k)
{
    const int count = static_cast<int>(
        av_rescale_q(duration90k, kTimeBase90k, AVRational{1, m_encoder->sample_rate}));
    if (count <= 0) {
        return true;
    }
    uint8_t* silence = nullptr;
    if (av_samples_alloc(&silence, nullptr, 1, count, m_encoder->sample_fmt, 0) < 0) {
        return false;
    }
    // Silence depends on the format: for unsigned 8-bit samples it is 0x80, not zero.
    av_samples_set_silence(&silence, 0, count, 1, m_encoder->sample_fmt);
    const bool queued =
        av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(&silence), count) == count;
    av_freep(&silence);
    return queued;
}

// The output counts samples, so a gap in the source's sound (lost packets, or a live stream whose
// sound was moved to its place with the pictures) is filled with silence of its length, and sound
// that begins before the sound ahead of it has ended loses what overlaps: an encoder restarted
// where a camera changes its sound (or two recordings joined) opens with its priming over the
// padding that closed the last one. Either way the sound after it stays where the source puts it.
bool AudioTranscoder::KeepTimeLine(const AVFrame* frame)
{
    const int64_t shift = m_timeLine.Place(PresentedAt90k(frame, m_sourceTimeBase),
                                           frame->nb_samples, frame->sample_rate);
    if (shift < 0) {
        // Added, not assigned, since a cut longer than one frame may still be partly unpaid. The
        // shift is in 90 kHz ticks and the cut in encoder samples.
        m_cutSamples += av_rescale(-shift, m_encoder->sample_rate, kTimeBase90k.den);
        return true;
    }
    return QueueSilence(shift);
}

bool AudioTranscoder::Feed(const AVPacket* packet, const Emit& emit)
{
    const auto take = [&](AVFrame* in) {
        // The start is settled before the time line, so that opening silence enters the FIFO ahead
        // of the frame's sound.
        if (m_firstPresented == AV_NOPTS_VALUE && !NoteFirstSample(in)) {
            return false;
        }
        if (!KeepTimeLine(in)) {
            return false;
        }
        const bool queued = m_converter->Convert(
            *in, [this](const media::SoundConverter::Piece& piece) { return QueuePiece(piece); });
        return queued && EncodeFrames(false, emit);
    };
    const bool decoded = DecodePacket(m_decoder, packet, m_decodedFrame, m_refused, take);
    // The null packet first brings out the decoder's last frames through `take`; only then are the
    // FIFO's rest and the encoder drained.
    return decoded && (packet != nullptr || EncodeFrames(true, emit));
}

}  // namespace trevox
