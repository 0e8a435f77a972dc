// SIGTERM (the session ending, a service manager, kill) handled as the user's exit: the signal is
// only noted by its handler, and the window is told on the GUI thread, where it stops and
// finalises every conversion as Stop does and closes, so no half-written output is left behind.
// One instance, on the GUI thread.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignal : public QObject {
    Q_OBJECT

public:
    // Installs the handler; a second instance installs nothing.
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;
    TerminationSignal(const TerminationSignal&) = delete;
    TerminationSignal& operator=(const TerminationSignal&) = delete;

    bool Installed() const { return m_pNotifier != nullptr; }

signals:
    void SigTerminated();

private:
    void OnNoted();

    QSocketNotifier* m_pNotifier = nullptr;
};
