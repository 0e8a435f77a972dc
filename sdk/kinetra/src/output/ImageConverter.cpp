#include "output/ImageConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QBuffer>

#include "decode/Picture.h"

namespace kinetra {
namespace {

constexpr int kMaxSide = 16384;

bool Fits(QSize size)
{
    return !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

void ReturnPixels(void* bytes)
{
    delete static_cast<PixelPool::Bytes*>(bytes);
}

}  // namespace

ImageConverter::~ImageConverter()
{
    sws_freeContext(m_scaler);
}

QImage ImageConverter::PooledImage(QSize size)
{
    const qsizetype stride = qsizetype{4} * size.width();
    auto* bytes = new PixelPool::Bytes(m_pool->Take(static_cast<size_t>(stride) * size.height()));
    return QImage(bytes->get(), size.width(), size.height(), stride, QImage::Format_RGB32,
                  &ReturnPixels, bytes);
}

QImage ImageConverter::ToImage(const uint8_t* i420, size_t size, int width, int height)
{
    return ToImage(i420, size, width, height, QRect(0, 0, width, height), QSize(width, height));
}

QImage ImageConverter::ToImage(const uint8_t* i420, size_t size, int width, int height,
                               const QRect& source, QSize target)
{
    const QSize picture(width, height);
    if (i420 == nullptr || !Fits(picture) || !Fits(target) ||
        size < Picture::I420Size(width, height) || source.isEmpty() ||
        !QRect(QPoint(0, 0), picture).contains(source)) {
        return QImage();
    }
    m_scaler = sws_getCachedContext(m_scaler, source.width(), source.height(), AV_PIX_FMT_YUV420P,
                                    target.width(), target.height(), AV_PIX_FMT_BGRA, SWS_AREA,
                                    nullptr, nullptr, nullptr);
    if (m_scaler == nullptr) {
        return QImage();
    }
    QImage image = PooledImage(target);
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    // A part starting on an odd pixel takes the chroma sample it shares with its left or upper
    // neighbour.
    const uint8_t* chroma = i420 + static_cast<size_t>(width) * height +
                            static_cast<size_t>(source.top() / 2) * cw + source.left() / 2;
    const uint8_t* planes[3] = {i420 + static_cast<size_t>(source.top()) * width + source.left(),
                                chroma, chroma + static_cast<size_t>(cw) * ch};
    const int strides[3] = {width, cw, cw};
    uint8_t* out[1] = {image.bits()};
    const int outStride[1] = {static_cast<int>(image.bytesPerLine())};
    if (sws_scale(m_scaler, planes, strides, 0, source.height(), out, outStride) !=
        target.height()) {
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
