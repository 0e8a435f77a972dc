/*
 * Works out a popup's place from its anchor's edges and the screen's free area, then flips its
 * visibility.
 */
#include "PopupPlacement.h"

#include <QScreen>
#include <QWidget>

#include "WindowGeometry.h"

namespace popupplacement {

QPoint ScreenPoint(const QWidget* widget, QPoint local)
{
    const QWidget* window = widget->window();
    return window->geometry().topLeft() + widget->mapTo(window, local);
}

void ToggleUnder(QWidget* popup, QWidget* anchor)
{
    // Both edges are needed: the bottom one for a place below the anchor, the top one for a place
    // above it.
    const QPoint bottomCentre = ScreenPoint(anchor, QPoint(anchor->width() / 2, anchor->height()));
    const int top = ScreenPoint(anchor, QPoint(anchor->width() / 2, 0)).y();
    // The anchor sits in the main window, so its screen is the window's own.
    const QScreen* own = anchor->screen();
    const QRect available = own != nullptr ? own->availableGeometry()
                                           : QRect(QPoint(0, 0), anchor->window()->minimumSize());
    popup->move(windowgeometry::PopupTopLeft(bottomCentre, top, popup->size(), available));
    // A hidden popup is already in place when it appears.
    popup->setVisible(!popup->isVisible());
}

}  // namespace popupplacement
