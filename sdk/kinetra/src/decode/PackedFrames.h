// Frame buffers for the H.264 and H.265 decoders whose three planes lie back to back without
// padding (Y, then U and V of half width and height), so that the packed 4:2:0 picture the decode
// and display callbacks take is the decoder's own frame, not a copy (a 4K picture copied would
// cost 12 MB of memory traffic each). Only sizes whose rows need no padding for the processor's
// vector code and whose coded size is the shown size qualify; any other frame gets libavcodec's
// own buffers. Installed on one codec context; its callback runs on the decoder's threads.
#pragma once

#include <mutex>

struct AVBufferPool;
struct AVCodecContext;
struct AVFrame;

namespace kinetra {

class PackedFrames {
public:
    PackedFrames() = default;
    ~PackedFrames();
    PackedFrames(const PackedFrames&) = delete;
    PackedFrames& operator=(const PackedFrames&) = delete;

    // Makes `context` (not opened yet) take its frames from here; it must not outlive this.
    void Install(AVCodecContext* context);
    // Whether frames of `width` x `height` can be given packed on this processor.
    static bool Fits(int width, int height);

private:
    static int GetBuffer(AVCodecContext* context, AVFrame* frame, int flags);
    bool Give(AVCodecContext* context, AVFrame* frame);

    // The decoder's frame threads ask for buffers at once.
    std::mutex m_mutex;
    AVBufferPool* m_pool = nullptr;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace kinetra
