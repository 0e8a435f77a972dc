// Waiting in a GUI benchmark the way a player's GUI thread waits: asleep in the event loop, so the
// wait itself costs no CPU, woken by a tick at least every `tickMs`.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace benchcommon {

// Runs the event loop until `done` holds or `timeoutMs` passes, calling `wake` after each wake-up;
// whether `done` held.
template <typename Condition, typename Wake>
bool RunEventsUntil(Condition done, int timeoutMs, int tickMs, Wake wake)
{
    QElapsedTimer timer;
    timer.start();
    QTimer tick;
    tick.start(tickMs);
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        wake();
    }
    return true;
}

}  // namespace benchcommon
