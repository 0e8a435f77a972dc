// The picture buttons of the popups and the settings pages: pictures and caption colours from one
// skin group, captions in the language's font. GUI thread.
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
// Gives button k the pictures 3k, 3k+1, 3k+2 of `pictures` (normal, hover, pressed) and the caption
// colours (`text` normal, `textActive` on hover and pressed).
void SkinPictureButtons(const std::vector<CSkinButton*>& buttons, const QString* pictures,
                        const QColor& text, const QColor& textActive);
// A caption font in the current language's family.
QFont CaptionFont(int pointSize);

}  // namespace dialogs
