// Packed 4:2:0 pictures to RGB QImages and to BMP/JPEG file images. The images' pixels come from a
// small pool that the images of the past give back to once nobody holds them. Not thread-safe:
// one per user.
#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QRect>

#include "decode/PixelPool.h"

struct SwsContext;

namespace kinetra {

class ImageConverter {
public:
    ImageConverter() = default;
    ~ImageConverter();
    ImageConverter(const ImageConverter&) = delete;
    ImageConverter& operator=(const ImageConverter&) = delete;

    // Null image when the size does not match the data.
    QImage ToImage(const uint8_t* i420, size_t size, int width, int height);
    // The `source` pixels of the picture, scaled to `target` in one pass; null when the size does
    // not match the data or `source` does not lie on the picture.
    QImage ToImage(const uint8_t* i420, size_t size, int width, int height, const QRect& source,
                   QSize target);
    // "BMP" or "JPEG"; empty on failure.
    QByteArray Encode(const uint8_t* i420, size_t size, int width, int height, const char* format);

private:
    QImage PooledImage(QSize size);

    SwsContext* m_scaler = nullptr;
    // The presented image and the one the surface still paints come back; one more covers a
    // picture in flight.
    const std::shared_ptr<PixelPool> m_pool = PixelPool::Create(3);
};

}  // namespace kinetra
