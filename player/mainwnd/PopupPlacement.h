// Opens and closes the main window's button popups (tools, layouts) under their buttons. GUI
// thread.
#pragma once

#include <QPoint>

class QWidget;

namespace popupplacement {

// Where `local` of `widget` is on the screen, from the geometry of the widget's window: right
// after a window manager has framed a window, Qt's own mapping can still report the frame's inner
// corner (0, 0) for the window and would open a popup far above-left of its button.
QPoint ScreenPoint(const QWidget* widget, QPoint local);

// Places `popup` under `anchor` (above it when there is no room below), inside the available area
// of the anchor's screen, and toggles it.
void ToggleUnder(QWidget* popup, QWidget* anchor);

}  // namespace popupplacement
