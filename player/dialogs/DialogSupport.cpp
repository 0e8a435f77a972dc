#include "DialogSupport.h"

#include <QWidget>

#include "CLanguageParser.h"
#include "NonModalMessageBox.h"
#include "SkinManager.h"

namespace dialogs {

QString Text(const char* key, const char* englishDefault)
{
    QString text;
    CLanguageParser::FindString(key, text, QString::fromUtf8(englishDefault));
    return text;
}

void ShowInformation(QWidget* owner, const QString& text)
{
    NonModalMessageBox::MsgBox(owner, Text("IDS_Global_Information", "Information"), text);
}

void ShowRefusal(QWidget* owner, const char* key, const char* englishDefault)
{
    ShowInformation(owner, Text(key, englishDefault));
}

bool ApplySkinStyleSheet(QWidget* widget, int group)
{
    SkinManager* skin = SkinManager::GetInstance();
    if (!skin)
        return false;
    const QString path = skin->GetQssResPath(group);
    if (!path.isEmpty())
        widget->setStyleSheet(SkinManager::ReadQssFile(path));
    return true;
}

bool FollowSkin(IObserverBase* observer)
{
    SkinManager* skin = SkinManager::GetInstance();
    return skin && skin->AddObserver(observer);
}

bool StopFollowingSkin(IObserverBase* observer)
{
    SkinManager* skin = SkinManager::PeekInstance();
    return skin && skin->DelObserver(observer);
}

}  // namespace dialogs
