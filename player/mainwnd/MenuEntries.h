// Building blocks of the main window's menus: entries and sub-menus that carry their language key
// and English default, so one routine re-labels them all after a language change.
#pragma once

#include <QAction>
#include <QActionGroup>
#include <QByteArray>
#include <initializer_list>
#include <utility>

#include "LanguageText.h"
#include "QMenuEx.h"

namespace menuentries {

inline constexpr const char* kTextKey = "languageKey";
inline constexpr const char* kTextDefault = "englishText";

inline void SetTextKey(QObject* object, const char* key, const char* english)
{
    object->setProperty(kTextKey, QByteArray(key));
    object->setProperty(kTextDefault, QByteArray(english));
}

inline QAction* MakeAction(QObject* parent, const char* name, const char* key, const char* english,
                           bool checkable)
{
    auto* action = new QAction(parent);
    action->setObjectName(name);
    action->setCheckable(checkable);
    SetTextKey(action, key, english);
    return action;
}

inline QMenu* MakeSubMenu(QWidget* parent, const char* name, const char* key, const char* english)
{
    auto* menu = new QMenuEx(parent);
    menu->setObjectName(name);
    SetTextKey(menu, key, english);
    return menu;
}

inline QActionGroup* MakeGroup(QObject* parent, bool exclusive,
                               std::initializer_list<QAction*> members)
{
    auto* group = new QActionGroup(parent);
    group->setExclusionPolicy(exclusive ? QActionGroup::ExclusionPolicy::Exclusive
                                        : QActionGroup::ExclusionPolicy::None);
    for (QAction* action : members)
        group->addAction(action);
    return group;
}

inline void AddAll(QMenu* menu, std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions)
        menu->addAction(action);
}

// Checks entry `value`'s action of `actions`, the last one for any other value.
inline void CheckOne(std::initializer_list<std::pair<int, QAction*>> actions, int value)
{
    QAction* chosen = nullptr;
    for (const auto& [v, action] : actions) {
        chosen = action;
        if (v == value)
            break;
    }
    if (chosen != nullptr)
        chosen->setChecked(true);
}

// Labels every entry and sub-menu directly under `owner` that carries a language key in the
// current language.
inline void RelabelEntries(QObject* owner)
{
    const auto text = [](const QObject* object) {
        return LanguageText(object->property(kTextKey).toByteArray().constData(),
                            object->property(kTextDefault).toByteArray().constData());
    };
    for (QAction* action : owner->findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->property(kTextKey).isValid())
            action->setText(text(action));
    }
    for (QMenu* menu : owner->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (menu->property(kTextKey).isValid())
            menu->setTitle(text(menu));
    }
}

}  // namespace menuentries
