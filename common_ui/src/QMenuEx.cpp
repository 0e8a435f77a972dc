/*
 * Styles a pop-up menu from one sheet text that all menus of this class share.
 */
#include "QMenuEx.h"

// The indicator is 29px wide and the items have 29px of left padding, so the text starts just
// right of the check mark.
QString QMenuEx::m_strStyle = QString::fromUtf8(
    "#QMenuEx{background-color: rgb(255,255,255); border: 1px solid rgb(193,193,193); margin: 0px; "
    "font-family: \"Arial\"; font-size: 12px; font-weight: normal; color: rgb(73,73,73);}\n"
    "#QMenuEx::item{border: none; padding: 5px 20px 5px 29px;}\n"
    "#QMenuEx::item:selected{background-color: rgb(57,72,88); color: rgb(255,255,255);}\n"
    "#QMenuEx::item:disabled{color: rgb(109,109,109);}\n"
    "#QMenuEx::separator{height: 1px; background: rgb(193,193,193); margin-left: 0px; "
    "margin-right: 0px;}\n"
    "#QMenuEx::indicator{width: 29px; height: 28px;}\n"
    "#QMenuEx::indicator:checked{image: url(:/Resources/menu_selected.png);}\n"
    "#QMenuEx::indicator:unchecked{image: none;}\n");

QMenuEx::QMenuEx(QWidget* parent) : QMenu(parent)
{
    setObjectName("QMenuEx");
    setStyleSheet(m_strStyle);
}

void QMenuEx::SetFont(LANGUAGETYPE) {}

// A menu keeps the text it was given, so a changed m_strStyle reaches an existing menu through
// this call.
void QMenuEx::UpdateStyle()
{
    setStyleSheet(m_strStyle);
}
