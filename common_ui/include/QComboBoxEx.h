// A combo box with the suite's look, its pop-up list included. GUI thread.
#pragma once

#include <QComboBox>

class QComboBoxEx : public QComboBox {
    Q_OBJECT

public:
    explicit QComboBoxEx(QWidget* parent = nullptr);
};
