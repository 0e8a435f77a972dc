// The main window's look: its window style sheet in the two font variants, the tab buttons'
// sheets and the paths of its compiled-in images.
#pragma once

#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace quintar_style {

// ":/Quintar/Resources/" + name.
QString Image(const char* name);
// The window sheet with the font family of simplified Chinese (true) or the Latin one.
QString WindowSheet(bool chineseFont);
// A tab button's sheet: the active tab shows the filled tab image and white text.
QString TabSheet(const char* objectName, bool active);
// Sets the skin buttons', the menus' and `about`'s font and `window`'s sheet for the language
// `index` (0 is simplified Chinese).
void ApplyLanguageFonts(QWidget* window, int index, QAction* about);

// The suite's styled menu.
QMenu* NewMenu(QWidget* parent);
// Gives `menu` (made by NewMenu) the menu style of the current language.
void RestyleMenu(QMenu* menu);

}  // namespace quintar_style
