// One restartable timer of a window, kept by the id that QObject::startTimer gives; the window's
// timerEvent asks each of its timers whether the event is its own. GUI thread.
#pragma once

class QObject;
class QTimerEvent;

class WindowTimer {
public:
    explicit WindowTimer(QObject& owner);

    // Starts the timer afresh, a running one from zero again; false when Qt gave no timer.
    bool Restart(int nMilliseconds);
    void Cancel();
    bool IsOwnEvent(const QTimerEvent* event) const;

private:
    QObject& m_owner;
    int m_id = 0;
};
