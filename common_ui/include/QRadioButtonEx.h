// A radio button with the suite's look: its indicator images in four states, checked and unchecked.
// GUI thread.
#pragma once

#include <QRadioButton>

class QRadioButtonEx : public QRadioButton {
    Q_OBJECT

public:
    explicit QRadioButtonEx(QWidget* parent = nullptr);
};
