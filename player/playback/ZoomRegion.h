// The electronic-zoom region of a play window in picture pixels, with the picture's size; width is
// right - left, height bottom - top. A plain value, GUI thread.
#pragma once

#include <QPoint>
#include <QRect>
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

    // The zoom level: 100 is the whole picture, 200 half its width and height.
    float Level() const;
    // The region for `level` around the current centre, kept inside a picture of `width` x
    // `height` (width already multiplied by the fisheye factor): rounded down when zooming in, up
    // when out. False, leaving the region, when it would be narrower or lower than kMinPixels.
    bool Scale(bool zoomIn, float level, int width, int height);
    // Moves the region by (dx, dy); false, leaving it, when the result leaves the picture.
    bool MoveBy(int dx, int dy);
    // The region in an area of `area` pixels that shows the whole picture (sides truncated); an
    // empty rectangle while the picture size is unknown.
    QRect MappedTo(QSize area) const;

    static constexpr int kMinPixels = 16;
};
