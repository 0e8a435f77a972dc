// Test helper: reads the picture number that the numbered fixtures carry in their top band (eight
// bars across the width, lowest bit on the left, white for 1), from a picture shown at any size or
// from a decoded picture's luma.
#pragma once

#include <cstdint>

#include <QColor>
#include <QImage>

namespace kinetra_test {

// The mean luma of a small patch around (x, y).
inline int PatchLuma(const QImage& image, int x, int y)
{
    int sum = 0;
    int count = 0;
    for (int dy = -2; dy <= 2; ++dy) {
        for (int dx = -2; dx <= 2; ++dx) {
            const int px = x + dx;
            const int py = y + dy;
            if (px >= 0 && py >= 0 && px < image.width() && py < image.height()) {
                const QColor c = image.pixelColor(px, py);
                sum += (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000;
                ++count;
            }
        }
    }
    return count > 0 ? sum / count : 0;
}

// The number in the top band of a picture `width` x `height`, from the luma that `lumaAt(x, y)`
// gives around a point.
template <typename LumaAt>
int ReadBurnedBars(int width, int height, LumaAt lumaAt)
{
    constexpr int kBars = 8;
    int number = 0;
    const int y = height * 32 / 120;  // the middle of the band
    for (int bit = 0; bit < kBars; ++bit) {
        const int x = width * (bit * 2 + 1) / (kBars * 2);
        if (lumaAt(x, y) > 128) {
            number |= 1 << bit;
        }
    }
    return number;
}

// The number in the top band; -1 for an empty picture.
inline int BurnedNumber(const QImage& image)
{
    if (image.isNull()) {
        return -1;
    }
    return ReadBurnedBars(image.width(), image.height(),
                          [&](int x, int y) { return PatchLuma(image, x, y); });
}

// The number in the top band of a decoded picture, from its luma plane (`width` bytes a row).
inline int BurnedNumber(const uint8_t* luma, int width, int height)
{
    if (luma == nullptr || width <= 0 || height <= 0) {
        return -1;
    }
    return ReadBurnedBars(width, height, [&](int x, int y) { return luma[y * width + x]; });
}

}  // namespace kinetra_test
