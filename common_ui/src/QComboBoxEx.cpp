/*
 * Styles a combo box, its arrow and its pop-up list with one sheet set in the constructor, taking
 * the pictures for the normal, open, hovered and disabled looks from the Qt resources.
 */
#include "QComboBoxEx.h"

namespace {
// Type selectors, so the pop-up list (a QAbstractItemView) takes the look as well.
const char* const kStyle =
    "QComboBox{font-family: \"微软雅黑\"; font-size: 12px; font-weight: normal; "
    "color: rgb(150,157,163); border: 1px solid gray; "
    "border-image: url(:/Resources/controls_input_bg_n.png);}\n"
    "QComboBox:on{border-image: url(:/Resources/controls_input_bg_p.png);}\n"
    "QComboBox:hover:focus{border-image: url(:/Resources/controls_input_bg_h.png);}\n"
    "QComboBox:disabled{border-image: url(:/Resources/controls_input_bg_d.png);}\n"
    "QComboBox::drop-down{width: 20px; border: none;}\n"
    "QComboBox::down-arrow{image: url(:/Resources/controls_dropdown_n.png);}\n"
    "QComboBox::down-arrow:hover{image: url(:/Resources/controls_dropdown_h.png);}\n"
    "QComboBox::down-arrow:on{image: url(:/Resources/controls_dropdown_p.png);}\n"
    "QComboBox::down-arrow:disabled{image: url(:/Resources/controls_dropdown_d.png);}\n"
    "QAbstractItemView{border: 1px solid rgb(73,93,102); color: rgb(221,223,223); "
    "selection-background-color: rgb(26,51,61); background-color: rgb(0,28,39);}\n";
}  // namespace

QComboBoxEx::QComboBoxEx(QWidget* parent) : QComboBox(parent)
{
    // The sheet selects by type, not by this name, so renaming the object leaves the look alone.
    setObjectName("QComboBoxEx");
    // A widget's sheet also reaches its children, which is how the QAbstractItemView rule gets to
    // the list.
    setStyleSheet(QString::fromUtf8(kStyle));
}
