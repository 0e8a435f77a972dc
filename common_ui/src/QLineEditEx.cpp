/*
 * Styles a line edit through a sheet set in the constructor, with background pictures per state.
 */
#include "QLineEditEx.h"

namespace {
// Focus and hover weigh the same, so the later hover rule wins: a focused field under the mouse
// shows the hover picture.
const char* const kStyle =
    "QLineEdit{background: rgb(0, 28, 39); border: 2px solid gray; "
    "border-image: url(:/Resources/controls_input_bg_n.png); "
    "selection-background-color: rgb(51,153,255); selection-color: white; "
    "font-family: \"微软雅黑\"; font-size: 12px; font-weight: normal; color: rgb(163,168,171);}\n"
    "QLineEdit:focus{border-image: url(:/Resources/controls_input_bg_p.png);}\n"
    "QLineEdit:hover{border-image: url(:/Resources/controls_input_bg_h.png);}\n"
    "QLineEdit:disabled{border-image: url(:/Resources/controls_input_bg_d.png);}\n";
}  // namespace

QLineEditEx::QLineEditEx(QWidget* parent) : QLineEdit(parent)
{
    setObjectName("QLineEditEx");
    setStyleSheet(QString::fromUtf8(kStyle));
}
