// Packed 4:2:0 pictures to RGB QImages and to BMP/JPEG file images. Not thread-safe: one per user.
#pragma once

#include <QByteArray>
#include <QImage>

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
    // "BMP" or "JPEG"; empty on failure.
    QByteArray Encode(const uint8_t* i420, size_t size, int width, int height, const char* format);

private:
    SwsContext* m_scaler = nullptr;
};

}  // namespace kinetra
