// The electronic-zoom region of a play window in picture pixels, with the picture's size; width is
// right - left, height bottom - top. A plain value, GUI thread.
#pragma once

#include <QPoint>
#include <QSize>

struct ZoomRegion {
    int nPicHeight = 0;
    int nPicWidth = 0;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // A new picture size resets the region to the whole picture.
    void SetPictureSize(int width, int height);

    // Narrows the region to the rectangle dragged between `a` and `b` on a video surface of size
    // `frame` that shows the current region. False, leaving the region, for an empty frame or a
    // result narrower or lower than kMinPixels picture pixels.
    bool ZoomInto(QPoint a, QPoint b, QSize frame);

    static constexpr int kMinPixels = 16;
};
