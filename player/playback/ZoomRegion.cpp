/*
 * Keeps the visible part of a picture as four sides in picture pixels and changes it by drag,
 * level or offset. A change that is refused is found out before a side is written, so the old
 * region stays whole. Scale takes its bounds as arguments, while MoveBy, Level and MappedTo use
 * the size that SetPictureSize stored, which therefore has to come first.
 */
#include "ZoomRegion.h"

#include <algorithm>
#include <cmath>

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
    // The frame shows only the current region, so frame pixels are scaled by that region and added
    // to its left and top. Region 400..1360 on a frame 480 wide gives a scale of 2; a drag from 50
    // to 290 makes it 500..980.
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

float ZoomRegion::Level() const
{
    const int width = right - left;
    const int height = bottom - top;
    if (width <= 0 || height <= 0)
        return 0;
    // The side that is zoomed less decides: 960 x 270 out of 1920 x 1080 gives 200 and 400, so
    // 200.
    return std::min(100.0f * static_cast<float>(nPicWidth) / static_cast<float>(width),
                    100.0f * static_cast<float>(nPicHeight) / static_cast<float>(height));
}

bool ZoomRegion::Scale(bool zoomIn, float level, int width, int height)
{
    // Keeps the divisions below from dividing by zero or a negative level.
    if (level <= 0)
        level = 0.01f;
    // The longer side sets the cap: 12000 for 1920 x 1080. The height would be 9 there, so the
    // kMinPixels check still refuses it.
    const float maxLevel = std::max(static_cast<float>(width) * 100 / kMinPixels,
                                    static_cast<float>(height) * 100 / kMinPixels);
    level = std::min(level, maxLevel);
    const double exactWidth = static_cast<double>(width) * 100 / level;
    const double exactHeight = static_cast<double>(height) * 100 / level;
    // At level 700 a width of 1920 gives 274.3: 274 when zooming in, 275 when out.
    int newWidth = static_cast<int>(zoomIn ? std::floor(exactWidth) : std::ceil(exactWidth));
    int newHeight = static_cast<int>(zoomIn ? std::floor(exactHeight) : std::ceil(exactHeight));
    // A level below 100 would reach beyond the picture; it ends at the whole picture.
    newWidth = std::min(newWidth, width);
    newHeight = std::min(newHeight, height);
    if (newWidth < kMinPixels || newHeight < kMinPixels)
        return false;
    const int centreX = (left + right) / 2;
    const int centreY = (top + bottom) / 2;
    left = centreX - newWidth / 2;
    right = left + newWidth;
    top = centreY - newHeight / 2;
    bottom = top + newHeight;
    // A region over an edge is shifted back, not cut, so it keeps its size.
    if (bottom > height) {
        top -= bottom - height;
        bottom = height;
    }
    if (right > width) {
        left -= right - width;
        right = width;
    }
    if (top < 0) {
        top = 0;
        bottom = newHeight;
    }
    if (left < 0) {
        left = 0;
        right = newWidth;
    }
    return true;
}

bool ZoomRegion::MoveBy(int dx, int dy)
{
    // A step too far is refused whole: with 30 pixels left, a dx of 50 moves nothing.
    if (left + dx < 0 || top + dy < 0 || right + dx > nPicWidth || bottom + dy > nPicHeight)
        return false;
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
    return true;
}

QRect ZoomRegion::MappedTo(QSize area) const
{
    if (nPicWidth == 0 || nPicHeight == 0)
        return QRect();
    const double scaleX = static_cast<double>(area.width()) / nPicWidth;
    const double scaleY = static_cast<double>(area.height()) / nPicHeight;
    return QRect(QPoint(static_cast<int>(left * scaleX), static_cast<int>(top * scaleY)),
                 QPoint(static_cast<int>(right * scaleX), static_cast<int>(bottom * scaleY)));
}
