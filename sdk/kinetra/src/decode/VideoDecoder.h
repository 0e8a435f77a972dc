// libavcodec video decoding for one play thread: software, or VAAPI when asked for and present
// (pictures are then copied back to memory), with the frame threads its owner gives it.
#pragma once

#include <memory>

extern "C" {
#include <libavutil/rational.h>
}

#include "decode/PackedFrames.h"

struct AVBufferRef;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;

namespace kinetra {

class VideoDecoder {
public:
    // Null when the codec cannot be opened. `hardware` asks for VAAPI; without a device the decoder
    // opens in software and IsHardware() says so. `threads`: frame threads, 0 for libavcodec's own
    // choice.
    static std::unique_ptr<VideoDecoder> Open(const AVCodecParameters& codec, AVRational timeBase,
                                              bool hardware, int threads);
    // Whether a VAAPI device can be opened on this machine (checked once).
    static bool HardwareAvailable();
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    // Null packet: drain. Negative AVERROR on a decoding error, AVERROR(EAGAIN) when full.
    int Send(const AVPacket* packet);
    // 0 with a picture in `frame` (in memory), AVERROR(EAGAIN) or AVERROR_EOF when none.
    int Receive(AVFrame* frame);
    void Flush();
    // Skips decoding the pictures that no other picture refers to (most B pictures), or stops.
    // A referenced B picture is decoded all the same: the pictures that refer to it would show
    // garbage without it.
    void SkipBPictures(bool skip);
    bool IsHardware() const { return m_hardwareDevice != nullptr; }
    // The frame threads asked for at the open (0: libavcodec's own choice).
    int Threads() const { return m_threads; }
    // Whether libavcodec can decode this codec on threads of its own, so their count matters.
    bool Threaded() const;

private:
    VideoDecoder() = default;

    int m_threads = 0;
    AVCodecContext* m_context = nullptr;
    AVBufferRef* m_hardwareDevice = nullptr;
    AVFrame* m_hardwareFrame = nullptr;
    PackedFrames m_packedFrames;  // outlives m_context, which takes its frames from it
};

}  // namespace kinetra
