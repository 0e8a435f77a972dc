// What the publisher program's tests share: the widget application on the offscreen platform with
// the built skin and language tables, waiting for a condition, and a watcher that answers the
// message boxes the code under test raises and keeps their texts. Waiting and pulling with a
// player come from the engine's test kit.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>

#include "EngineTestKit.h"

class CStreamFileDlg;
class QDialog;

namespace programtest {

// The application, made once per process, with the program folder at the built programs.
void EnsureApp();
using enginetest::WaitUntil;

// Fills the network-stream dialog with `source` and presses Publish, every 100 ms while it shows
// (the dialog ignores a press that follows the last one too closely), as long as the timer lives.
std::unique_ptr<QTimer> PublishStreamWhenShown(CStreamFileDlg* dialog, const std::string& source);

// Answers every message box that shows: OK when `accept`, else Cancel; keeps the texts of each.
class BoxAnswerer : public QObject {
    Q_OBJECT

public:
    explicit BoxAnswerer(bool accept);

    void SetAccept(bool accept) { m_accept = accept; }
    // The label texts of each box seen, one entry per box, title first.
    const QStringList& Seen() const { return m_seen; }
    void Clear() { m_seen.clear(); }
    // True when exactly one box was seen and it showed `text`.
    bool SawOnly(const QString& text) const;
    // Dialogs other than message boxes that were shown modally, closed with result 0.
    int RejectedDialogs() const { return m_rejectedDialogs; }

    // Milliseconds since the last box was answered: how long the code that showed it took after
    // the answer.
    qint64 MsSinceLastAnswer() const { return m_lastAnswer.elapsed(); }

    // Answers the boxes shown at this moment, without waiting for the next round.
    void Poll();

private:
    QTimer m_timer;
    bool m_accept;
    QStringList m_seen;
    int m_rejectedDialogs = 0;
    QElapsedTimer m_lastAnswer;
};

}  // namespace programtest
