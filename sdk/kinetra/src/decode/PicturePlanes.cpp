/*
 * Sets, shifts and copies the plane pointers and strides of a 4:2:0 picture. Share points them
 * into a clone of the decoder's frame and Pack into new bytes, both storing the owner that keeps
 * the pixels alive; View stores none. PointAtPacked defines the packed layout for Pack and View,
 * and Share compares a frame with that same layout to learn whether it is packed already.
 * CopyPacked needs one copy if it is and goes plane by plane if not.
 */
#include "decode/PicturePlanes.h"

#include <cstddef>
#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace kinetra {
namespace {

void CopyPlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int rows)
{
    // Rows without padding between them go in one piece: one call instead of one per row.
    if (srcStride == width && dstStride == width) {
        std::memcpy(dst, src, static_cast<size_t>(width) * rows);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        std::memcpy(dst + static_cast<size_t>(y) * dstStride,
                    src + static_cast<size_t>(y) * srcStride, static_cast<size_t>(width));
    }
}

}  // namespace

size_t PicturePlanes::PackedSize(int width, int height)
{
    // Halves round up so that an odd picture keeps its last chroma column and row: 5 x 3 has 3 x 2
    // samples per chroma plane, 15 + 2 * 6 = 27 bytes in all.
    const size_t chroma = static_cast<size_t>((width + 1) / 2) * ((height + 1) / 2);
    return static_cast<size_t>(width) * height + 2 * chroma;
}

bool PicturePlanes::Share(const AVFrame* frame)
{
    *this = PicturePlanes{};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P) {
        return false;
    }
    // A reference of its own: the caller may unref or reuse `frame` while these planes live on.
    AVFrame* held = av_frame_clone(frame);
    if (held == nullptr) {
        return false;
    }
    m_owner = std::shared_ptr<const AVFrame>(held, [](AVFrame* f) { av_frame_free(&f); });
    m_decoderFrame = true;
    for (int plane = 0; plane < 3; ++plane) {
        m_data[plane] = held->data[plane];
        m_stride[plane] = held->linesize[plane];
    }
    for (const AVBufferRef* buffer : held->buf) {
        m_held += buffer != nullptr ? buffer->size : 0;
    }
    // A decoder that wrote its planes back to back hands them on packed as they are.
    const PicturePlanes packed = View(held->data[0], held->width, held->height);
    // Start and stride must both match for all three planes: a 1920 wide picture with a luma
    // stride of 1984 fails on the stride.
    bool backToBack = true;
    for (int plane = 0; plane < 3; ++plane) {
        backToBack = backToBack && m_data[plane] == packed.m_data[plane] &&
                     m_stride[plane] == packed.m_stride[plane];
    }
    m_packed = backToBack ? held->data[0] : nullptr;
    return true;
}

uint8_t* PicturePlanes::Pack(int width, int height, PixelPool* pool)
{
    const size_t size = PackedSize(width, height);
    std::shared_ptr<uint8_t> bytes;
    if (pool != nullptr) {
        PixelPool::Bytes taken = pool->Take(size);
        PixelPool::Return giveBack = taken.get_deleter();
        // The pool's deleter moves into the shared_ptr, so the bytes go back when the last copy of
        // the planes is gone.
        bytes = std::shared_ptr<uint8_t>(taken.release(), std::move(giveBack));
    } else {
        bytes = std::shared_ptr<uint8_t>(new uint8_t[size], std::default_delete<uint8_t[]>());
    }
    PointAtPacked(bytes.get(), width, height);
    m_owner = bytes;
    m_held = size;
    m_decoderFrame = false;
    return bytes.get();
}

PicturePlanes PicturePlanes::View(const uint8_t* packed, int width, int height)
{
    PicturePlanes planes;
    planes.PointAtPacked(packed, width, height);
    return planes;
}

PicturePlanes PicturePlanes::From(int left, int top) const
{
    PicturePlanes part = *this;
    part.m_data[0] += static_cast<ptrdiff_t>(top) * m_stride[0] + left;
    for (int plane = 1; plane < 3; ++plane) {
        // Halves round down here: from (5, 3) the chroma starts at column 2, row 1.
        part.m_data[plane] += static_cast<ptrdiff_t>(top / 2) * m_stride[plane] + left / 2;
    }
    part.m_packed = left == 0 && top == 0 ? m_packed : nullptr;
    return part;
}

void PicturePlanes::PointAtPacked(const uint8_t* packed, int width, int height)
{
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    m_data[0] = packed;
    m_data[1] = packed + static_cast<size_t>(width) * height;
    m_data[2] = m_data[1] + static_cast<size_t>(cw) * ch;
    m_stride[0] = width;
    m_stride[1] = cw;
    m_stride[2] = cw;
    m_packed = packed;
}

void PicturePlanes::CopyPacked(uint8_t* out, int width, int height) const
{
    // This path goes by size alone, so `width` and `height` must be those the planes were laid out
    // with.
    if (m_packed != nullptr) {
        std::memcpy(out, m_packed, PackedSize(width, height));
        return;
    }
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    uint8_t* const u = out + static_cast<size_t>(width) * height;
    CopyPlane(out, width, m_data[0], m_stride[0], width, height);
    CopyPlane(u, cw, m_data[1], m_stride[1], cw, ch);
    CopyPlane(u + static_cast<size_t>(cw) * ch, cw, m_data[2], m_stride[2], cw, ch);
}

}  // namespace kinetra
