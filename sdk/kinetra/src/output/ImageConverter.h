// 4:2:0 pictures to RGB QImages and to BMP/JPEG file images. The images' pixels come from a small
// pool that the images of the past give back to once nobody holds them. Not thread-safe: one per
// user.
#pragma once

#include <memory>

#include <QByteArray>
#include <QImage>
#include <QRect>

#include "decode/PicturePlanes.h"
#include "decode/PixelPool.h"
#include "output/PictureReducer.h"

struct SwsContext;

namespace kinetra {

class ImageConverter {
public:
    ImageConverter() = default;
    ~ImageConverter();
    ImageConverter(const ImageConverter&) = delete;
    ImageConverter& operator=(const ImageConverter&) = delete;

    // Null image when the planes are empty or the size is out of range.
    QImage ToImage(const PicturePlanes& planes, int width, int height);
    // The `source` pixels of the picture, scaled to `target`; null when `source` does not lie on
    // the picture.
    QImage ToImage(const PicturePlanes& planes, int width, int height, const QRect& source,
                   QSize target);
    // "BMP" or "JPEG"; empty on failure.
    QByteArray Encode(const PicturePlanes& planes, int width, int height, const char* format);

private:
    QImage PooledImage(QSize size);

    SwsContext* m_scaler = nullptr;
    // A picture much larger than its target is first reduced by exact factors.
    PictureReducer m_reducer;
    // The presented image and the one the surface still paints come back; one more covers a
    // picture in flight.
    const std::shared_ptr<PixelPool> m_pool = PixelPool::Create(3);
};

}  // namespace kinetra
