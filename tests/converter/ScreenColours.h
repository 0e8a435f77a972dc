// Test helper: counts of a colour in a screen grab, for the tests that wait until the X server
// shows a window in its skin.
#pragma once

#include <QImage>

inline int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff) ? 1 : 0;
    return count;
}
