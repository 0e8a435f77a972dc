// Answers the decryption-key dialog as a user would: types the key and confirms it. Used as a
// ModalDriver answer; any other modal is left alone (false).
#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include "SecrytKeyDlg.h"

inline bool TypeKey(QWidget* modal, const QString& key)
{
    auto* dialog = qobject_cast<SecrytKeyDlg*>(modal);
    if (dialog == nullptr) {
        return false;
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("editKeyValue"))->setText(key);
    dialog->SlotSetKeyValue();
    return true;
}
