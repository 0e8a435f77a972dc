// What the dialog tests share: the refusals a dialog showed (non-blocking message boxes), read from
// their labels and closed again.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QStringList>

#include "NonModalMessageBox.h"

namespace dialogtest {

// The texts of every message box open now, each box's labels joined; the boxes are then closed.
inline QStringList TakeRefusals()
{
    QStringList texts;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<NonModalMessageBox*>(widget);
        if (!box || !box->isVisible())
            continue;
        QStringList labels;
        for (QLabel* label : box->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                labels << label->text();
        texts << labels.join('|');
        box->close();
        box->deleteLater();
    }
    QApplication::processEvents();
    return texts;
}

}  // namespace dialogtest
