/*
 * Looks up the group's sheet and sets it; an empty path leaves the widget's present sheet in
 * place.
 */
#include "SkinStyleSheet.h"

#include <QWidget>

#include "SkinManager.h"

SkinManager* ApplySkinStyleSheet(QWidget* widget, int group)
{
    SkinManager* skin = SkinManager::PeekInstance();
    if (skin == nullptr)
        return nullptr;
    const QString qss = skin->GetQssResPath(group);
    if (!qss.isEmpty())
        widget->setStyleSheet(SkinManager::ReadQssFile(qss));
    return skin;
}
