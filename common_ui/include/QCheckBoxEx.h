// A check box with the suite's look: its indicator images in four states, checked and unchecked.
// GUI thread.
#pragma once

#include <QCheckBox>

class QCheckBoxEx : public QCheckBox {
    Q_OBJECT

public:
    explicit QCheckBoxEx(QWidget* parent = nullptr);
};
