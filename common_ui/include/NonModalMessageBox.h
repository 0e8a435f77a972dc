// A message box in the suite's frame that does not block: it shows over its parent with OK and
// deletes itself when closed. GUI thread.
#pragma once

#include "CustomMessageBox.h"

class NonModalMessageBox : public CustomMessageBox {
    Q_OBJECT

public:
    NonModalMessageBox(QString title, QString text, QWidget* parent);

    // Shows a box and returns at once (0); the box lives until the user closes it or its parent
    // goes.
    static int MsgBox(QWidget* parent, QString title, QString text);
};
