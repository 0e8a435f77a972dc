// A double spin box with the suite's look and image up and down buttons. GUI thread.
#pragma once

#include <QDoubleSpinBox>

class QDoubleSpinBoxEx : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit QDoubleSpinBoxEx(QWidget* parent = nullptr);
};
