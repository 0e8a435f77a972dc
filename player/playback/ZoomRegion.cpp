#include "ZoomRegion.h"

#include <algorithm>

void ZoomRegion::SetPictureSize(int width, int height)
{
    nPicWidth = width;
    nPicHeight = height;
    left = 0;
    top = 0;
    right = width;
    bottom = height;
}

bool ZoomRegion::ZoomInto(QPoint a, QPoint b, QSize frame)
{
    if (frame.width() == 0 || frame.height() == 0)
        return false;
    const double scaleX = static_cast<double>(right - left) / frame.width();
    const double scaleY = static_cast<double>(bottom - top) / frame.height();
    // Each side is truncated toward zero, as the picture's pixels are whole.
    const int newLeft = left + static_cast<int>(std::min(a.x(), b.x()) * scaleX);
    const int newRight = left + static_cast<int>(std::max(a.x(), b.x()) * scaleX);
    const int newTop = top + static_cast<int>(std::min(a.y(), b.y()) * scaleY);
    const int newBottom = top + static_cast<int>(std::max(a.y(), b.y()) * scaleY);
    if (newRight - newLeft < kMinPixels || newBottom - newTop < kMinPixels)
        return false;
    left = newLeft;
    right = newRight;
    top = newTop;
    bottom = newBottom;
    return true;
}
