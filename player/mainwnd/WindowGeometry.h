// Where the main window's size commands and popups go on the screen. Pure arithmetic on the
// available area of the window's own screen, so a window never lands under a panel or on another
// monitor.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace windowgeometry {

struct SizeTarget {
    bool maximize = false;  // the target does not fit: the window is maximised instead
    QRect geometry;         // otherwise the window's new geometry
};

// The geometry that shows a `picture` at `num`/`den` of its size (2/1, 1/1, 1/2, 1/4) inside a
// window whose frame around the picture is `frame`, raised to `minimum` and fitted into
// `available` keeping its proportions.
SizeTarget PlayWndSizeGeometry(QSize frame, QSize picture, int num, int den, QSize minimum,
                               const QRect& available);

// The top-left corner of a popup of `popup` size centred under an anchor whose bottom centre is
// `anchorBottomCentre` and whose top edge is at `anchorTop`: kept inside `available` on the left
// and right, and opened above the anchor when there is no room below it.
QPoint PopupTopLeft(QPoint anchorBottomCentre, int anchorTop, QSize popup, const QRect& available);

}  // namespace windowgeometry
