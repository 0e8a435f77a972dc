/*
 * Styles a decimal spin box and its two step buttons through a sheet set in the constructor, with
 * pictures from the Qt resources.
 */
#include "QDoubleSpinBoxEx.h"

namespace {
// The field changes its picture on hover only while it also has the focus. For the buttons, hover
// comes before pressed: both match during a click, the weights are equal, and the later rule wins.
const char* const kStyle =
    "#QDoubleSpinBoxEx{font-family: \"微软雅黑\"; font-size: 12px; font-weight: normal; "
    "color: rgb(150,157,163); border: 2px solid gray; "
    "border-image: url(:/Resources/controls_input_bg_n.png);}\n"
    "#QDoubleSpinBoxEx:disabled{border-image: url(:/Resources/controls_input_bg_d.png);}\n"
    "#QDoubleSpinBoxEx:hover:focus{border-image: url(:/Resources/controls_input_bg_h.png);}\n"
    "#QDoubleSpinBoxEx::up-button{width: 20px; height: 10px; "
    "border-image: url(:/Resources/controls_up_n.png);}\n"
    "#QDoubleSpinBoxEx::up-button:hover{border-image: url(:/Resources/controls_up_h.png);}\n"
    "#QDoubleSpinBoxEx::up-button:pressed{border-image: url(:/Resources/controls_up_p.png);}\n"
    "#QDoubleSpinBoxEx::up-button:disabled{border-image: url(:/Resources/controls_up_d.png);}\n"
    "#QDoubleSpinBoxEx::down-button{width: 20px; height: 10px; "
    "border-image: url(:/Resources/controls_down_n.png);}\n"
    "#QDoubleSpinBoxEx::down-button:hover{border-image: url(:/Resources/controls_down_h.png);}\n"
    "#QDoubleSpinBoxEx::down-button:pressed{border-image: url(:/Resources/controls_down_p.png);}\n"
    "#QDoubleSpinBoxEx::down-button:disabled{border-image: "
    "url(:/Resources/controls_down_d.png);}\n";
}  // namespace

QDoubleSpinBoxEx::QDoubleSpinBoxEx(QWidget* parent) : QDoubleSpinBox(parent)
{
    // Has to equal the name after # in the selectors, or the widget falls back to the plain style.
    setObjectName("QDoubleSpinBoxEx");
    setStyleSheet(QString::fromUtf8(kStyle));
}
