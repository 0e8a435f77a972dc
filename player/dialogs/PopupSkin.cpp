/*
 * Reads one skin group's button pictures and applies pictures, caption colours and a
 * language-dependent font to picture buttons.
 */
#include "PopupSkin.h"

#include "CLanguageParser.h"
#include "CSkinButton.h"
#include "SkinManager.h"

namespace dialogs {

PopupPictures ReadPopupPictures(int group)
{
    // Without a skin manager all twelve paths stay empty.
    PopupPictures pictures;
    if (SkinManager* skin = SkinManager::GetInstance())
        for (int k = 0; k < int(pictures.size()); ++k)
            pictures[k] = skin->GetOtherResPath(group, k);
    return pictures;
}

void SkinPictureButtons(const std::vector<CSkinButton*>& buttons, const QString* pictures,
                        const QColor& text, const QColor& textActive)
{
    // Button 2 takes pictures 6, 7 and 8, so `pictures` must hold three per button and no button
    // may be null.
    for (size_t k = 0; k < buttons.size(); ++k) {
        buttons[k]->SetPixmap(pictures[3 * k], pictures[3 * k + 1], pictures[3 * k + 2], QString());
        buttons[k]->SetCustomTextColor(text, textActive, textActive, QColor());
    }
}

QFont CaptionFont(int pointSize)
{
    QFont font(CLanguageParser::CurrentLanguageTypeStr());
    font.setPointSize(pointSize);
    return font;
}

}  // namespace dialogs
