// Test helper: reads the picture number that the numbered fixtures carry in their top band (eight
// bars across the width, lowest bit on the left, white for 1), from a picture shown at any size.
#pragma once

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

// The number in the top band; -1 for an empty picture.
inline int BurnedNumber(const QImage& image)
{
    if (image.isNull()) {
        return -1;
    }
    constexpr int kBars = 8;
    int number = 0;
    const int y = image.height() * 32 / 120;  // the middle of the band
    for (int bit = 0; bit < kBars; ++bit) {
        const int x = image.width() * (bit * 2 + 1) / (kBars * 2);
        if (PatchLuma(image, x, y) > 128) {
            number |= 1 << bit;
        }
    }
    return number;
}

}  // namespace kinetra_test
