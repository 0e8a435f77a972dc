/*
 * Computes positions and sizes in whole pixels from the rectangles the caller passes in, and keeps
 * no state.
 */
#include "WindowGeometry.h"

namespace windowgeometry {

SizeTarget PlayWndSizeGeometry(QSize frame, QSize picture, int num, int den, QSize minimum,
                               const QRect& available)
{
    const int w = std::max(frame.width() + picture.width() * num / den, minimum.width());
    const int h = std::max(frame.height() + picture.height() * num / den, minimum.height());
    const int aw = available.width();
    const int ah = available.height();
    SizeTarget target;
    // Maximises only when both sides reach the available area; when just one does, that side takes
    // the full length and the other is scaled. For 800x1200 in 1920x1080, fitted is 1080 * 800 /
    // 1200 = 720, placed 600 from the left.
    if (w >= aw && h >= ah) {
        target.maximize = true;
    } else if (w < aw && h < ah) {
        target.geometry = QRect(available.x() + (aw - w) / 2, available.y() + (ah - h) / 2, w, h);
    } else if (w < aw) {
        const int fitted = static_cast<int>(static_cast<double>(ah) * w / h);
        target.geometry = QRect(available.x() + (aw - fitted) / 2, available.y(), fitted, ah);
    } else {
        const int fitted = static_cast<int>(static_cast<double>(aw) * h / w);
        target.geometry = QRect(available.x(), available.y() + (ah - fitted) / 2, aw, fitted);
    }
    return target;
}

QPoint PopupTopLeft(QPoint anchorBottomCentre, int anchorTop, QSize popup, const QRect& available)
{
    QPoint topLeft(anchorBottomCentre.x() - popup.width() / 2, anchorBottomCentre.y());
    if (topLeft.x() < available.left())
        topLeft.setX(available.left());
    // Uses x() + width() because QRect::right() is one pixel less. In a 1920 wide area starting at
    // 0, a 200 wide popup under an anchor at 1900 would reach 2000 and moves to x = 1720.
    if (anchorBottomCentre.x() + popup.width() / 2 > available.x() + available.width())
        topLeft.setX(available.x() + available.width() - popup.width());
    if (anchorBottomCentre.y() + popup.height() > available.y() + available.height())
        topLeft.setY(anchorTop - popup.height());
    return topLeft;
}

}  // namespace windowgeometry
