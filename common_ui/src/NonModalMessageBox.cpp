#include "NonModalMessageBox.h"

NonModalMessageBox::NonModalMessageBox(QString title, QString text, QWidget* parent)
    : CustomMessageBox(title, text, parent, MSGBOX_INFORMATION)
{
    setModal(false);
    // OK only hides a dialog; the box still has to go.
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
}

int NonModalMessageBox::MsgBox(QWidget* parent, QString title, QString text)
{
    auto* box = new NonModalMessageBox(title, text, parent);
    box->show();
    box->raise();
    return 0;
}
