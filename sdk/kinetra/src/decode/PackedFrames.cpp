#include "decode/PackedFrames.h"

#include <cstddef>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/cpu.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace kinetra {

PackedFrames::~PackedFrames()
{
    // Frames still held keep the pool's memory until they go.
    av_buffer_pool_uninit(&m_pool);
}

void PackedFrames::Install(AVCodecContext* context)
{
    context->opaque = this;
    context->get_buffer2 = &PackedFrames::GetBuffer;
#if FF_API_THREAD_SAFE_CALLBACKS
    // GetBuffer takes its lock; without the mark this libavcodec warns at every open.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    context->thread_safe_callbacks = 1;
#pragma GCC diagnostic pop
#endif
}

bool PackedFrames::Fits(int width, int height)
{
    // Every row of every plane must start on the vector alignment, and chroma rows are half as
    // wide as luma rows.
    const auto align = static_cast<int>(av_cpu_max_align());
    return width > 0 && height > 0 && width % (2 * align) == 0 && height % 2 == 0;
}

int PackedFrames::GetBuffer(AVCodecContext* context, AVFrame* frame, int flags)
{
    auto* self = static_cast<PackedFrames*>(context->opaque);
    return self->Give(context, frame) ? 0 : avcodec_default_get_buffer2(context, frame, flags);
}

bool PackedFrames::Give(AVCodecContext* context, AVFrame* frame)
{
    const int w = frame->width;
    const int h = frame->height;
    // Both decoders write whole blocks within the coded size, which must be the shown size, so
    // that no row is cropped away between the planes.
    const bool blockCodec =
        context->codec_id == AV_CODEC_ID_H264 || context->codec_id == AV_CODEC_ID_HEVC;
    if (!blockCodec ||
        (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P) ||
        !Fits(w, h) || context->width != w || context->height != h) {
        return false;
    }
    int alignedWidth = w;
    int alignedHeight = h;
    int linesizeAlign[AV_NUM_DATA_POINTERS];
    avcodec_align_dimensions2(context, &alignedWidth, &alignedHeight, linesizeAlign);
    if (alignedWidth != w) {
        return false;
    }
    const size_t luma = static_cast<size_t>(w) * h;
    // Motion compensation may read a few rows past a plane: past Y and U that is the next plane,
    // past V a tail of spare rows.
    const size_t tail =
        static_cast<size_t>(w) * (alignedHeight - h + 2) + AV_INPUT_BUFFER_PADDING_SIZE;
    AVBufferRef* buffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pool == nullptr || w != m_width || h != m_height) {
            av_buffer_pool_uninit(&m_pool);
            m_pool = av_buffer_pool_init(luma * 3 / 2 + tail, &av_buffer_alloc);
            m_width = w;
            m_height = h;
        }
        buffer = m_pool != nullptr ? av_buffer_pool_get(m_pool) : nullptr;
    }
    if (buffer == nullptr) {
        return false;
    }
    frame->buf[0] = buffer;
    frame->data[0] = buffer->data;
    frame->data[1] = buffer->data + luma;
    frame->data[2] = buffer->data + luma + luma / 4;
    frame->linesize[0] = w;
    frame->linesize[1] = w / 2;
    frame->linesize[2] = w / 2;
    frame->extended_data = frame->data;
    return true;
}

}  // namespace kinetra
