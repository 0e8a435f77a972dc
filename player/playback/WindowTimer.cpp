/*
 * Keeps at most one timer running on its owner, with id 0 for none; Restart kills the old one
 * before it starts another.
 */
#include "WindowTimer.h"

#include <QObject>
#include <QTimerEvent>

WindowTimer::WindowTimer(QObject& owner) : m_owner(owner) {}

bool WindowTimer::Restart(int nMilliseconds)
{
    Cancel();
    m_id = m_owner.startTimer(nMilliseconds);
    return m_id != 0;
}

void WindowTimer::Cancel()
{
    if (m_id != 0) {
        m_owner.killTimer(m_id);
        m_id = 0;
    }
}

bool WindowTimer::IsOwnEvent(const QTimerEvent* event) const
{
    return m_id != 0 && event->timerId() == m_id;
}
