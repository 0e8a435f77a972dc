/*
 * Builds the style sheets and resource paths that give the main window its look, and pushes the
 * language's font to the parts that take one directly. WindowSheet fills the font family into a
 * sheet template, and ApplyLanguageFonts puts the result on the window after setting the skin
 * buttons', menus' and About entry's fonts. TabSheet makes small sheets for single buttons and
 * shares the Image path helper with them. The menu functions hide the concrete menu class behind
 * QMenu. This code keeps no variables of its own, so the calls can be repeated on every language
 * change.
 */
#include "QuintarStyle.h"

#include <QAction>
#include <QWidget>

#include "CSkinButton.h"
#include "QMenuEx.h"

namespace quintar_style {

namespace {

// Both families are decoded with QString::fromUtf8, so this literal must reach the program as
// UTF-8 bytes. In another encoding the name would be garbled and Qt would fall back to some other
// font.
const char kChineseFamily[] = "宋体";
const char kLatinFamily[] = "Arial";

// Template for the whole window. Each @FONT@ is a marker that WindowSheet replaces, and the quotes
// around it keep a family name with spaces or non-Latin characters valid. Selectors starting with
// # match a widget's objectName: renaming a widget in code without changing its rule here drops
// the styling with no error. The raw string ends at the first closing parenthesis followed
// directly by a double quote, so write url(...) paths without quotes. The image paths repeat the
// prefix used by Image and must move along with it.
const char kWindowSheet[] = R"(
QDialog { background: rgb(255,255,255); border: 1px solid #000000; }
QLabel { color: rgb(73,73,73); font: 12px "@FONT@"; }
QComboBox { font: normal 12px "@FONT@"; border: 1px solid rgb(193,193,193); color: rgb(73,73,73);
  selection-background-color: rgb(57,72,88); padding-left: 4px; }
QComboBox:hover { border: 1px solid rgb(173,173,173); }
QComboBox QAbstractItemView { selection-background-color: rgb(57,72,88); selection-color: white;
  border: 1px solid rgb(193,193,193); background: white; }
QComboBox::item { color: rgb(73,73,73); background: white; }
QComboBox::item:selected { color: white; background: rgb(57,72,88); }
QComboBox::drop-down { width: 24px; border: none;
  border-image: url(:/Quintar/Resources/realadd/btns_4_1.png); }
QComboBox::drop-down:hover { border-image: url(:/Quintar/Resources/realadd/btns_4_2.png); }
QComboBox::drop-down:pressed { border-image: url(:/Quintar/Resources/realadd/btns_4_3.png); }
QComboBox::drop-down:disabled { border-image: url(:/Quintar/Resources/realadd/btns_4_4.png); }
QPushButton { background: white; border: 1px solid rgb(197,197,197); font: normal 12px "@FONT@";
  color: rgb(73,73,73); }
QPushButton:hover { border: 1px solid rgb(173,173,173); }
QLineEdit { border: 1px solid rgb(195,195,195); color: rgb(73,73,73); }
QLineEdit:hover { border: 1px solid rgb(71,123,164); }
QScrollBar:horizontal { background: rgb(240,240,240); height: 14px; margin: 1px 1px 1px 1px; }
QScrollBar:vertical { background: rgb(240,240,240); width: 14px; margin: 1px 1px 1px 1px; }
QScrollBar::handle { border: 1px solid rgb(224,224,224); background: white; min-height: 20px;
  min-width: 20px; }
QScrollBar::handle:hover { border: 1px solid rgb(166,166,166); }
QScrollBar::handle:pressed { border: 1px solid rgb(166,166,166); background: rgb(161,161,161); }
QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QSlider::groove:horizontal { border: 1px solid #c1c1c1; height: 3px; left: 3px; right: 4px;
  border-radius: 2px; }
QSlider::handle:horizontal { width: 7px; height: 13px; margin: -5px -4px -5px -3px;
  image: url(:/Quintar/Resources/realadd/btns_7_3.png); }
QSlider::handle:horizontal:hover { image: url(:/Quintar/Resources/realadd/btns_7_2.png); }
QSlider::handle:horizontal:pressed { image: url(:/Quintar/Resources/realadd/btns_7_1.png); }
QRadioButton { color: rgb(73,73,73); font: 12px "@FONT@"; }
QTableWidget { background: #ffffff; alternate-background-color: #f8f8f8; border: none;
  border-bottom: 1px solid #d6d6d6; selection-background-color: #d2d2d2;
  selection-color: rgb(33,33,33); }
QTableWidget::item:hover { background: #dedede; }
QHeaderView::section { border: 1px solid #d6d6d6; border-left: none;
  background: #f3f3f3; color: rgb(106,106,106);
  font: bold 12px "@FONT@"; }
#DialogContainer { border: 1px solid #000000; }
#DialogSubContainer { border: 1px solid rgb(33,58,68); }
#TitleBar { background: rgb(0,45,62); border-bottom: 1px solid rgb(33,58,68); }
#Icon { background-image: url(:/Quintar/Resources/head/convert_logo.png); }
#LabelTitle { color: white; }
#CPU { border: none; background: white; color: rgb(33,33,33); }
#CPU::chunk { background: rgb(120,196,226); }
#LabelTitleDivide { background: rgb(35,73,88); }
#CheckConvertTime::indicator:unchecked { image: url(:/Quintar/Resources/checkbox_nor.png); }
#CheckConvertTime::indicator:checked { image: url(:/Quintar/Resources/checkbox_act.png); }
#LabelConvertTime { color: rgb(33,33,33); }
#SpinConvertTime { border: 1px solid rgb(195,195,195); padding: 0px 1px; }
#SpinConvertTime::up-button, #SpinConvertTime::down-button { width: 10px; border: none; }
#SpinConvertTime::up-button { subcontrol-position: top right;
  image: url(:/Quintar/Resources/time_set_add1.png); }
#SpinConvertTime::up-button:pressed { image: url(:/Quintar/Resources/time_set_add2.png); }
#SpinConvertTime::down-button { subcontrol-position: bottom right;
  image: url(:/Quintar/Resources/time_set_min1.png); }
#SpinConvertTime::down-button:pressed { image: url(:/Quintar/Resources/time_set_min2.png); }
#SpinConvertTime:hover { border: 1px solid rgb(71,123,164); }
#BtnStart, #BtnStop { color: rgb(85,91,94); }
#LabelStatus { background: rgb(237,237,237); border-top: 1px solid rgb(214,214,214);
  color: rgb(33,33,33); padding: 0px 12px; }
#LabelDivide, #LabelDivideRight, #LabelLineTop, #LabelLineBottom { background: rgb(214,214,214);
  margin: 0px; }
#ResourceView, #TargetView { border-image: url(:/Quintar/Resources/infor/infor_type.png);
  border: none; color: white; font: 12px "@FONT@"; }
#MiddleArrow { background-image: url(:/Quintar/Resources/infor/infor_act.png); }
#LabelFilePath { color: rgb(68,68,68); font: bold 13px "@FONT@"; }
#LabelDuration { color: rgb(106,106,106); font: 12px "@FONT@"; }
#DisplayPage { background: rgb(105,105,105); }
#SliderPlayProgress::groove:horizontal { height: 9px; border: none; }
#SliderPlayProgress::handle:horizontal { width: 13px; height: 9px; margin: 0px;
  image: url(:/Quintar/Resources/infor/video_btn_dis.png); }
#SliderPlayProgress::handle:horizontal:hover {
  image: url(:/Quintar/Resources/infor/video_btn_hov.png); }
#SliderPlayProgress::handle:horizontal:pressed {
  image: url(:/Quintar/Resources/infor/video_btn_sel.png); }
#SliderPlayProgress::add-page:horizontal {
  border-image: url(:/Quintar/Resources/infor/video_jindutiao.png); }
#SliderPlayProgress::sub-page:horizontal {
  border-image: url(:/Quintar/Resources/infor/video_jindutiao_yibofang.png); }
#LabelOutSetting { font: bold 14px "@FONT@"; margin: 16px 0px 10px 16px; }
#LabelTargetFormat { font: 14px "@FONT@"; margin: 10px 5px 10px 16px; }
#LabelOutDir { font: 14px "@FONT@"; margin: 14px 5px 20px 16px; }
#ParaRow0 { font: 14px "@FONT@"; margin: 14px 0px 20px 16px; }
#ParaRow1 { font: 14px "@FONT@"; margin: 0px 0px 14px 16px; }
#BtnParaSetting { color: white; border: none; margin-right: 8px; background: #999999; }
#BtnParaSetting:hover, #BtnOutDir:hover { background: #666666; }
#BtnParaSetting:pressed, #BtnOutDir:pressed { background: #333333; }
#BtnParaSetting:disabled, #BtnOutDir:disabled { background: #c8c8c8; }
#BtnOutDir { color: white; border: none; background: #999999; }
)";

// Extra rules that WindowSheet appends for the Chinese font only. The family is written out as
// Arial because this text is added after the markers are replaced; an @FONT@ placed here would
// stay in the sheet as it is.
const char kListViewSheet[] = R"(
QListView { background: white; border: 1px solid rgb(193,193,193); margin: 0px;
  font: normal 12px "Arial"; color: rgb(73,73,73); }
QListView::item:selected, QListView::item:hover { color: white; background: rgb(57,72,88); }
)";

}  // namespace

// The name is read as Latin-1, so it can't hold characters beyond that set. It may contain
// subfolders: "head/head_mini.png" gives ":/Quintar/Resources/head/head_mini.png".
QString Image(const char* name)
{
    return QStringLiteral(":/Quintar/Resources/") + QString::fromLatin1(name);
}

// Works on a fresh copy of the template at each call, so switching between the two variants never
// meets markers that are already replaced.
QString WindowSheet(bool chineseFont)
{
    QString sheet = QString::fromUtf8(kWindowSheet);
    // QString::replace changes every occurrence in place, so one call covers all the font rules of
    // the template.
    sheet.replace(QStringLiteral("@FONT@"),
                  QString::fromUtf8(chineseFont ? kChineseFamily : kLatinFamily));
    if (chineseFont) {
        sheet += QString::fromUtf8(kListViewSheet);
    }
    return sheet;
}

// Fills one rule in a single pass: %1 is the object name, %2 the image path, %3 the text color.
// For the name "TabFile" and active true the result is
// "#TabFile{border-image:url(:/Quintar/Resources/tab.png);color:rgb(255,255,255);border:none;}".
// The name must equal the button's objectName, or the rule matches nothing.
QString TabSheet(const char* objectName, bool active)
{
    return QStringLiteral("#%1{border-image:url(%2);color:%3;border:none;}")
        .arg(QString::fromLatin1(objectName), Image(active ? "tab.png" : "tab_1.png"),
             active ? QStringLiteral("rgb(255,255,255)") : QStringLiteral("rgb(68,68,68)"));
}

// Index 0 selects the Chinese family and any other value, negative ones included, the Latin one.
// `about` may be null and is then skipped, while `window` is used unchecked and must exist.
void ApplyLanguageFonts(QWidget* window, int index, QAction* about)
{
    const bool chinese = index == 0;
    // The 9 is a point size and scales with the screen's DPI, whereas the fonts in the sheet are
    // given in pixels.
    const QFont font(QString::fromUtf8(chinese ? kChineseFamily : kLatinFamily), 9);
    CSkinButton::SetFont(font);
    QMenuEx::SetFont(chinese ? LANGUAGE_CHINESE : LANGUAGE_ENGLISH);
    if (about != nullptr) {
        about->setFont(font);
    }
    // Replaces the window's former sheet instead of adding to it, so repeated language changes
    // don't pile up rules. Qt applies the new sheet to the child widgets as well, which restyles
    // the whole window.
    window->setStyleSheet(WindowSheet(chinese));
}

// Returns the base type, so callers such as the title bar need no knowledge of QMenuEx;
// RestyleMenu casts back when it needs the concrete class.
QMenu* NewMenu(QWidget* parent)
{
    return new QMenuEx(parent);
}

// qobject_cast yields null for a null pointer and for a menu of another class, so both are left
// alone without an error.
void RestyleMenu(QMenu* menu)
{
    if (auto* styled = qobject_cast<QMenuEx*>(menu)) {
        styled->UpdateStyle();
    }
}

}  // namespace quintar_style
