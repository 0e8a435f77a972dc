/*
 * Wraps the send and receive calls of libavcodec in one pattern for decoding and encoding: send
 * one item, then hand on results until the codec wants more input or has ended. The caller's
 * scratch frame or packet is reused for each result and unreferenced after the callback, so a
 * callback that keeps the data needs its own reference. Codec failures that end a call are noted
 * with NoteLibraryFailure; a callback's refusal just returns false.
 */
#include "codec/EncodeFrame.h"

#include "LibraryFailure.h"
#include "mux/OutputSink.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace trevox {

AVCodecContext* AllocateEncoder(const AVCodec* encoder)
{
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    if (context != nullptr) {
        // Every message of the context counts one level lower: information becomes detail,
        // warnings information, errors warnings.
        context->log_level_offset = AV_LOG_VERBOSE - AV_LOG_INFO;
    }
    return context;
}

AVCodecContext* OpenDecoder(const AVCodecParameters* source, AVRational timeBase)
{
    const AVCodec* codec = avcodec_find_decoder(source->codec_id);
    AVCodecContext* decoder = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder == nullptr) {
        return nullptr;
    }
    // Lets the decoder correct stamps itself, as when it skips samples at the start and has to
    // move the frame's time by their length.
    decoder->pkt_timebase = timeBase;
    decoder->thread_count = 0;  // as many as the machine has
    if (avcodec_parameters_to_context(decoder, source) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0) {
        // Also sets `decoder` to null, which makes the return below report the failure.
        avcodec_free_context(&decoder);
    }
    return decoder;
}

bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, AVFrame* scratch,
                  int64_t& refused, const TakeFrame& take)
{
    const int sent = avcodec_send_packet(decoder, packet);
    // EAGAIN and EOF describe the decoder's state, not a damaged packet, so they are not counted.
    // The loop runs after a refusal too, for frames that are already finished.
    if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_EOF) {
        ++refused;
    }
    for (;;) {
        const int result = avcodec_receive_frame(decoder, scratch);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return true;
        }
        if (result < 0) {
            NoteLibraryFailure(FailedStep::Decode, result);
            return false;
        }
        const bool taken = take(scratch);
        av_frame_unref(scratch);
        if (!taken) {
            return false;
        }
    }
}

int64_t PresentedAt90k(const AVFrame* frame, AVRational timeBase)
{
    // The decoder's best estimate, which can fill in for a frame without a usable stamp of its
    // own.
    const int64_t stamp = frame->best_effort_timestamp;
    return stamp == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : av_rescale_q(stamp, timeBase, kTimeBase90k);
}

bool EncodeFrame(AVCodecContext* encoder, AVFrame* frame, AVPacket* scratch, const EmitPacket& emit)
{
    const int sent = avcodec_send_frame(encoder, frame);
    if (sent < 0) {
        NoteLibraryFailure(FailedStep::Encode, sent);
        return false;
    }
    for (;;) {
        const int result = avcodec_receive_packet(encoder, scratch);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) {
            return true;
        }
        if (result < 0) {
            NoteLibraryFailure(FailedStep::Encode, result);
            return false;
        }
        // Done before `emit` sees the packet: at 48000 Hz, a stamp of 1024 samples becomes 1920.
        av_packet_rescale_ts(scratch, encoder->time_base, kTimeBase90k);
        const bool emitted = emit(scratch);
        av_packet_unref(scratch);
        if (!emitted) {
            return false;
        }
    }
}

}  // namespace trevox
