#include "output/ImageConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QBuffer>

#include "decode/Picture.h"

namespace kinetra {

ImageConverter::~ImageConverter()
{
    sws_freeContext(m_scaler);
}

QImage ImageConverter::ToImage(const uint8_t* i420, size_t size, int width, int height)
{
    if (i420 == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        size < Picture::I420Size(width, height)) {
        return QImage();
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    m_scaler = sws_getCachedContext(m_scaler, width, height, AV_PIX_FMT_YUV420P, width, height,
                                    AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr) {
        return QImage();
    }
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    const uint8_t* planes[3] = {
        i420, i420 + static_cast<size_t>(width) * height,
        i420 + static_cast<size_t>(width) * height + static_cast<size_t>(cw) * ch};
    const int strides[3] = {width, cw, cw};
    uint8_t* out[1] = {image.bits()};
    const int outStride[1] = {static_cast<int>(image.bytesPerLine())};
    if (sws_scale(m_scaler, planes, strides, 0, height, out, outStride) != height) {
        return QImage();
    }
    return image;
}

QByteArray ImageConverter::Encode(const uint8_t* i420, size_t size, int width, int height,
                                  const char* format)
{
    const QImage image = ToImage(i420, size, width, height);
    if (image.isNull()) {
        return QByteArray();
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // BMP is written with 24 bits per pixel, the size viewers and our callers expect.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (!rgb.save(&buffer, format)) {
        return QByteArray();
    }
    return bytes;
}

}  // namespace kinetra
