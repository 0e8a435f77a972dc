/*
 * Works out which decoded pixels a region needs and the size to convert them to. The rectangle is
 * chosen in turned coordinates, mapped back through the inverse turn, and the target size is
 * transposed for quarter turns, because conversion happens before turning.
 */
#include "output/RegionGeometry.h"

#include <QImage>

namespace kinetra {
namespace {

bool QuarterTurn(int32_t angle)
{
    return angle == ROTATE_LEFT || angle == ROTATE_RIGHT;
}

QSize Transposed(QSize size, bool transpose)
{
    return transpose ? size.transposed() : size;
}

}  // namespace

QTransform RegionGeometry::Turn(int32_t angle)
{
    switch (angle) {
        case ROTATE_LEFT:
            return QTransform().rotate(-90);
        case ROTATE_RIGHT:
            return QTransform().rotate(90);
        case ROTATE_HALF:
            return QTransform().rotate(180);
        default:
            return QTransform();
    }
}

RegionGeometry RegionGeometry::Of(QSize picture, int32_t angle, const RegionSetting* cut,
                                  QSize display)
{
    const bool quarter = QuarterTurn(angle);
    const QRect turned(QPoint(0, 0), Transposed(picture, quarter));
    RegionGeometry geometry;
    geometry.part = turned;
    if (cut != nullptr && cut->enabled) {
        // The setting's right and bottom are exclusive while QRect's corners are inclusive: left 0
        // and right 100 cover columns 0 to 99.
        const QRect wanted(QPoint(cut->rect.left, cut->rect.top),
                           QPoint(cut->rect.right - 1, cut->rect.bottom - 1));
        // Nothing of the rectangle left on the picture shows the whole picture.
        const QRect kept = wanted.intersected(turned);
        geometry.part = kept.isEmpty() ? turned : kept;
    }
    // The turn as the picture's transformation applies it, moved back onto the picture's pixels.
    const QTransform toTurned = QImage::trueMatrix(Turn(angle), picture.width(), picture.height());
    // With 1920 x 1080 turned right, the upper 1080 x 960 of the turned picture comes from the
    // left 960 x 1080 of the decoded one.
    geometry.source = toTurned.inverted().mapRect(QRectF(geometry.part)).toAlignedRect() &
                      QRect(QPoint(0, 0), picture);
    geometry.converted = Transposed(display.isEmpty() ? geometry.part.size() : display, quarter);
    return geometry;
}

}  // namespace kinetra
