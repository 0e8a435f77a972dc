// Opens and closes the main window's button popups (tools, layouts) under their buttons. GUI
// thread.
#pragma once

class QWidget;

namespace popupplacement {

// Places `popup` under `anchor` (above it when there is no room below), inside the available area
// of the anchor's screen, and toggles it.
void ToggleUnder(QWidget* popup, QWidget* anchor);

}  // namespace popupplacement
