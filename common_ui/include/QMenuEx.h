// A menu with the suite's look; every menu shares one style text. GUI thread.
#pragma once

#include <QMenu>

#include "LanguageType.h"

class QMenuEx : public QMenu {
    Q_OBJECT

public:
    explicit QMenuEx(QWidget* parent = nullptr);

    // Kept for the callers that tell the menus about a language change; the menus' font does not
    // depend on the language.
    static void SetFont(LANGUAGETYPE language);
    // Sets the shared style text on this menu again.
    void UpdateStyle();

    static QString m_strStyle;
};
