// The longest time the GUI thread went without coming back to its event loop while the watch
// lives, sampled every millisecond: what a user feels as a frozen window.
#pragma once

#include <algorithm>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace testenv {

class GuiStallWatch {
public:
    GuiStallWatch()
    {
        m_since.start();
        m_tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            m_longestNs = std::max(m_longestNs, m_since.nsecsElapsed());
            m_since.restart();
        });
        m_tick.start(1);
    }
    double LongestMs() const { return std::max(m_longestNs, m_since.nsecsElapsed()) / 1e6; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_longestNs = 0;
};

}  // namespace testenv
