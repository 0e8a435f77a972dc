/*
 * Links windows to the skin manager: an observer is added or removed, and a role's style sheet is
 * read and applied.
 */
#include "SkinRole.h"

#include <QWidget>

#include "SkinManager.h"

bool ObserveSkin(IObserverBase* observer)
{
    SkinManager* skin = SkinManager::GetInstance();
    if (skin == nullptr)
        return false;
    skin->AddObserver(observer);
    return true;
}

void ForgetSkin(IObserverBase* observer)
{
    if (SkinManager* skin = SkinManager::PeekInstance())
        skin->DelObserver(observer);
}

void ApplyRoleStyleSheet(QWidget* widget, int role)
{
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return;
    // A role without a path leaves the widget's present sheet in place.
    const QString path = skin->GetQssResPath(role);
    if (!path.isEmpty())
        widget->setStyleSheet(SkinManager::ReadQssFile(path));
}
