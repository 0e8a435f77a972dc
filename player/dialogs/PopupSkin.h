// What the two title-bar popups share: the styled background, hiding on focus loss, and the
// pictures and caption colours of their picture buttons from one skin group. GUI thread.
#pragma once

#include <array>
#include <vector>

#include <QColor>
#include <QFont>
#include <QString>

class CSkinButton;

namespace dialogs {

// Twelve picture paths: three states (normal, hover, pressed) for each of four buttons.
using PopupPictures = std::array<QString, 12>;

PopupPictures ReadPopupPictures(int group);
// Gives button k the pictures 3k, 3k+1, 3k+2 of `pictures`, and the caption colours.
void SkinPopupButtons(const std::vector<CSkinButton*>& buttons, const PopupPictures& pictures,
                      const QColor& text, const QColor& textActive);
// A caption font in the current language's family.
QFont CaptionFont(int pointSize);

}  // namespace dialogs
