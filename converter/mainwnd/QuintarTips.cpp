/*
 * Looks up texts in the language tables, falling back to a built-in UTF-8 text when the result is
 * empty, and shows them in a titled message box.
 */
#include "QuintarTips.h"

#include "CustomMessageBox.h"
#include "LanguageTables.h"

namespace quintar_tips {

QString TextOr(const char* key, const char* builtIn)
{
    const QString text = GetLanguageText(QString::fromLatin1(key));
    return text.isEmpty() && builtIn != nullptr ? QString::fromUtf8(builtIn) : text;
}

void ShowTip(QWidget* parent, const char* key, const char* builtIn)
{
    CustomMessageBox::MsgBox(parent, GetLanguageText(QStringLiteral("FMT_Tip")),
                             TextOr(key, builtIn), 0);
}

}  // namespace quintar_tips
