// A line edit with the suite's look: an image border per state. GUI thread.
#pragma once

#include <QLineEdit>

class QLineEditEx : public QLineEdit {
    Q_OBJECT

public:
    explicit QLineEditEx(QWidget* parent = nullptr);
};
