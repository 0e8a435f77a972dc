/*
 * Makes a Picture from a decoder frame, sharing the frame's planes where possible and otherwise
 * scaling into a pooled packed buffer. Only size, key flag and planes are filled in; the other
 * fields keep their defaults. The scaler context is kept between calls, so calls must not overlap.
 */
#include "decode/PictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

namespace kinetra {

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
    // The decoder's 4:2:0 frame is handed on as it is; other formats are converted.
    if (picture->planes.Share(frame)) {
        return picture;
    }
    // Odd sizes round up so the last column and row keep their chroma: 5 x 3 gives 3 x 2 chroma
    // planes, 15 + 6 + 6 bytes.
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    uint8_t* const packed = picture->planes.Pack(w, h, m_pool.get());
    uint8_t* planes[3] = {packed, packed + static_cast<size_t>(w) * h,
                          packed + static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch};
    const int strides[3] = {w, cw, cw};
    const auto format = static_cast<AVPixelFormat>(frame->format);
    // Reuses the context while size and format stay the same, and replaces it otherwise.
    m_scaler = sws_getCachedContext(m_scaler, w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                                    nullptr, nullptr, nullptr);
    if (m_scaler == nullptr ||
        sws_scale(m_scaler, frame->data, frame->linesize, 0, h, planes, strides) != h) {
        return nullptr;
    }
    return picture;
}

}  // namespace kinetra
