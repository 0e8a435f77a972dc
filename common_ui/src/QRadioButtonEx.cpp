/*
 * Gives a radio button its look through a style sheet set in the constructor, with pictures from
 * the Qt resources for the round mark and its states.
 */
#include "QRadioButtonEx.h"

namespace {
// Checked and unchecked have a full set of pictures each. Within a set the order matters: pressed
// follows hover, since a button held down matches both and the last of two equally heavy rules
// wins.
const char* const kStyle =
    "#QRadioButtonEx{font-family: \"Arial\"; font-size: 12px; font-weight: normal; "
    "color: rgb(150,157,163);}\n"
    "#QRadioButtonEx:disabled{color: gray;}\n"
    "#QRadioButtonEx::indicator{width: 12px; height: 12px;}\n"
    "#QRadioButtonEx::indicator:unchecked{image: url(:/Resources/controls_radio_btn_n.png);}\n"
    "#QRadioButtonEx::indicator:unchecked:hover{image: "
    "url(:/Resources/controls_radio_btn_h.png);}\n"
    "#QRadioButtonEx::indicator:unchecked:pressed{image: "
    "url(:/Resources/controls_radio_btn_p.png);}\n"
    "#QRadioButtonEx::indicator:unchecked:disabled{image: "
    "url(:/Resources/controls_radio_btn_d.png);}\n"
    "#QRadioButtonEx::indicator:checked{image: url(:/Resources/controls_radio_btn_2_n.png);}\n"
    "#QRadioButtonEx::indicator:checked:hover{image: "
    "url(:/Resources/controls_radio_btn_2_h.png);}\n"
    "#QRadioButtonEx::indicator:checked:pressed{image: "
    "url(:/Resources/controls_radio_btn_2_p.png);}\n"
    "#QRadioButtonEx::indicator:checked:disabled{image: "
    "url(:/Resources/controls_radio_btn_2_d.png);}\n";
}  // namespace

QRadioButtonEx::QRadioButtonEx(QWidget* parent) : QRadioButton(parent)
{
    // The selectors look for this object name, so the two have to change together.
    setObjectName("QRadioButtonEx");
    setStyleSheet(QString::fromUtf8(kStyle));
}
