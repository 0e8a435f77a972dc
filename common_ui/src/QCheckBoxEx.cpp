/*
 * Gives a check box its look through a style sheet set in the constructor, with pictures from the
 * Qt resources for the box and its states.
 */
#include "QCheckBoxEx.h"

namespace {
// Between rules of equal weight the last one wins. A box held down under the mouse matches both
// hover and pressed, so pressed has to stand after hover.
const char* const kStyle =
    "#QCheckBoxEx{font-family: \"微软雅黑\"; font-size: 12px; font-weight: normal; "
    "color: rgb(168,175,180);}\n"
    "#QCheckBoxEx:disabled{color: gray;}\n"
    "#QCheckBoxEx::indicator{width: 16px; height: 16px;}\n"
    "#QCheckBoxEx::indicator:unchecked{image: url(:/Resources/controls_check_box_n.png);}\n"
    "#QCheckBoxEx::indicator:unchecked:hover{image: url(:/Resources/controls_check_box_h.png);}\n"
    "#QCheckBoxEx::indicator:unchecked:pressed{image: url(:/Resources/controls_check_box_p.png);}\n"
    "#QCheckBoxEx::indicator:unchecked:disabled{image: "
    "url(:/Resources/controls_check_box_d.png);}\n"
    "#QCheckBoxEx::indicator:checked{image: url(:/Resources/controls_check_box_2_n.png);}\n"
    "#QCheckBoxEx::indicator:checked:hover{image: url(:/Resources/controls_check_box_2_h.png);}\n"
    "#QCheckBoxEx::indicator:checked:pressed{image: url(:/Resources/controls_check_box_2_p.png);}\n"
    "#QCheckBoxEx::indicator:checked:disabled{image: "
    "url(:/Resources/controls_check_box_2_d.png);}\n";
}  // namespace

QCheckBoxEx::QCheckBoxEx(QWidget* parent) : QCheckBox(parent)
{
    // The selectors match on this object name; under another name the sheet has no effect.
    setObjectName("QCheckBoxEx");
    setStyleSheet(QString::fromUtf8(kStyle));
}
