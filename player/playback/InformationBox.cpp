/*
 * Looks up the box's text and title by key, each with a default, and hands both to
 * NonModalMessageBox over the given widget.
 */
#include "InformationBox.h"

#include <QString>
#include <QWidget>

#include "CLanguageParser.h"
#include "NonModalMessageBox.h"

void ShowInformationBox(QWidget* over, const char* key, const QString& defaultText)
{
    if (over == nullptr)
        return;
    QString text;
    QString title;
    CLanguageParser::FindString(key, text, defaultText);
    CLanguageParser::FindString("IDS_Global_Information", title, "Information");
    NonModalMessageBox::MsgBox(over, title, text);
}
