#include "decode/PictureConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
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

PictureConverter::~PictureConverter()
{
    sws_freeContext(m_scaler);
}

std::shared_ptr<Picture> PictureConverter::Convert(const AVFrame* frame)
{
    const int w = frame->width;
    const int h = frame->height;
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        return nullptr;
    }
    auto picture = std::make_shared<Picture>();
    picture->width = w;
    picture->height = h;
    picture->keyFrame = frame->key_frame != 0;
    picture->i420.resize(Picture::I420Size(w, h), *m_pool);
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    uint8_t* planes[3] = {
        picture->i420.data(), picture->i420.data() + static_cast<size_t>(w) * h,
        picture->i420.data() + static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch};
    const int strides[3] = {w, cw, cw};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    if (format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P) {
        CopyPlane(planes[0], strides[0], frame->data[0], frame->linesize[0], w, h);
        CopyPlane(planes[1], strides[1], frame->data[1], frame->linesize[1], cw, ch);
        CopyPlane(planes[2], strides[2], frame->data[2], frame->linesize[2], cw, ch);
        return picture;
    }
    m_scaler = sws_getCachedContext(m_scaler, w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (m_scaler == nullptr ||
        sws_scale(m_scaler, frame->data, frame->linesize, 0, h, planes, strides) != h) {
        return nullptr;
    }
    return picture;
}

}  // namespace kinetra
