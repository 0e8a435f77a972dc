// The task results the main window shows: one modal box at a time over the window, which the user
// answers; a result that comes while a box shows waits for its answer, and a result already
// shown or waiting is not shown again, so boxes never stack or hide behind one another. A result
// that comes while the user fills a modal dialog waits until that dialog is closed. GUI thread.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <utility>

#include "CustomMessageBox.h"

class QWidget;

class ResultBoxQueue : public QObject {
    Q_OBJECT

public:
    explicit ResultBoxQueue(QWidget* window);

    // Returns at once: the box shows now or after the ones before it were answered.
    void Show(const QString& title, const QString& text);
    // The box that shows, or null.
    CustomMessageBox* Shown() const { return m_shown; }

private:
    void ShowNext();

    QWidget* const m_window;
    QPointer<CustomMessageBox> m_shown;
    std::pair<QString, QString> m_shownMessage;
    std::deque<std::pair<QString, QString>> m_waiting;
};
