// The floating list of existing tasks whose target parameters the parameter panel can copy; it
// hides itself as soon as it loses the keyboard focus. GUI thread.
#pragma once

#include <QListWidget>

class CopyList : public QListWidget {
    Q_OBJECT

public:
    explicit CopyList(QWidget* parent);
    ~CopyList() override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};
