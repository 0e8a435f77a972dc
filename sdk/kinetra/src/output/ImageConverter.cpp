/*
 * Turns a rectangle of a planar 4:2:0 picture into a 32-bit RGB image of a requested size. An
 * exact reduction by whole factors comes first where it applies, then libswscale does the
 * remaining scaling and the colour conversion in one pass into pooled pixels. The scaler context,
 * the reducer and the pool are kept from call to call. Encode takes the same path at full size and
 * hands the result to Qt's image writers.
 */
#include "output/ImageConverter.h"

extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <QBuffer>

namespace kinetra {
namespace {

constexpr int kMaxSide = 16384;

// Zero or negative sides fail as empty. The upper bound keeps a row within 4 * 16384 = 65536
// bytes, so strides fit the int the scaler takes.
bool Fits(QSize size)
{
    return !size.isEmpty() && size.width() <= kMaxSide && size.height() <= kMaxSide;
}

// QImage calls this once the last image sharing the pixels is gone.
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
    // The holder lives on the heap because the image outlasts this call; ReturnPixels deletes it.
    auto* bytes = new PixelPool::Bytes(m_pool->Take(static_cast<size_t>(stride) * size.height()));
    return QImage(bytes->get(), size.width(), size.height(), stride, QImage::Format_RGB32,
                  &ReturnPixels, bytes);
}

QImage ImageConverter::ToImage(const PicturePlanes& planes, int width, int height)
{
    return ToImage(planes, width, height, QRect(0, 0, width, height), QSize(width, height));
}

QImage ImageConverter::ToImage(const PicturePlanes& planes, int width, int height,
                               const QRect& source, QSize target)
{
    const QSize picture(width, height);
    if (planes.Empty() || !Fits(picture) || !Fits(target) || source.isEmpty() ||
        !QRect(QPoint(0, 0), picture).contains(source)) {
        return QImage();
    }
    const PicturePlanes from = planes.From(source.left(), source.top());
    ScalerPlanes in;
    for (int plane = 0; plane < 3; ++plane) {
        in.data[plane] = from.Data(plane);
        in.stride[plane] = from.Stride(plane);
    }
    QSize size = source.size();
    // A part starting on an odd row or column shares its first chroma samples with its
    // neighbours, which an exact reduction that way cannot; the scaler takes it as it is.
    const int across =
        source.left() % 2 == 0 ? PictureReducer::Across(size.width(), target.width()) : 1;
    const int down =
        source.top() % 2 == 0 ? PictureReducer::Down(size.height(), target.height()) : 1;
    // For 1920 x 1080 shown at 480 x 270 both factors are 4, which leaves the scaler no resizing
    // of the luma.
    if (across > 1 || down > 1) {
        in = m_reducer.Reduce(from, size.width(), size.height(), across, down);
        size = QSize(size.width() / across, size.height() / down);
    }
    // The cached context is reused while sizes and formats stay the same, otherwise freed and
    // replaced. BGRA is the byte order of Format_RGB32 on little-endian machines.
    m_scaler =
        sws_getCachedContext(m_scaler, size.width(), size.height(), in.format, target.width(),
                             target.height(), AV_PIX_FMT_BGRA, SWS_AREA, nullptr, nullptr, nullptr);
    if (m_scaler == nullptr) {
        return QImage();
    }
    QImage image = PooledImage(target);
    uint8_t* out[1] = {image.bits()};
    const int outStride[1] = {static_cast<int>(image.bytesPerLine())};
    // sws_scale returns the number of rows written, so any other count is a failure.
    if (sws_scale(m_scaler, in.data, in.stride, 0, size.height(), out, outStride) !=
        target.height()) {
        return QImage();
    }
    return image;
}

QByteArray ImageConverter::Encode(const PicturePlanes& planes, int width, int height,
                                  const char* format)
{
    const QImage image = ToImage(planes, width, height);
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
