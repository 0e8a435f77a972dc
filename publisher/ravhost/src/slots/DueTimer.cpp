/*
 * One thread sleeps until the earliest time asked for and runs the owner's call there; requests
 * reach it through state under one lock and a counter that keeps wakeups from being lost.
 */
#include "slots/DueTimer.h"

namespace ravhost {

DueTimer::DueTimer(std::function<void()> due) : m_due(std::move(due)), m_thread([this] { Run(); })
{
}

DueTimer::~DueTimer()
{
    Stop();
}

void DueTimer::Stop()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

DueTimer::TimePoint DueTimer::Now()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_clock();
}

void DueTimer::CallAt(TimePoint when)
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        // Only the earliest time is kept: with 30 pending, 50 is dropped, so the call must ask for
        // it again.
        if (!m_next || when < *m_next)
            m_next = when;
        ++m_asked;
    }
    m_changed.notify_all();
}

void DueTimer::SetClock(Clock clock)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_clock = std::move(clock);
}

void DueTimer::ClockMoved()
{
    std::unique_lock<std::mutex> lock(m_lock);
    const uint64_t request = ++m_asked;
    m_changed.notify_all();
    // For request 5, a pass that began at 4 does not end the wait.
    m_changed.wait(lock, [&] { return m_looked >= request || m_stop; });
}

void DueTimer::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop) {
        const uint64_t asked = m_asked;
        const TimePoint now = m_clock();
        if (m_next && *m_next <= now) {
            // Cleared before the call, so a time the call asks for is kept.
            m_next.reset();
            lock.unlock();
            m_due();
            lock.lock();
        }
        // A request made during the call makes m_asked differ from this, so the wait below returns
        // at once.
        m_looked = asked;
        m_changed.notify_all();
        // A clock that a test moves is read again after each real wait: the wait only bounds
        // how long the timer sleeps before it looks.
        const auto woken = [&] { return m_stop || m_asked != asked; };
        if (!m_next)
            m_changed.wait(lock, woken);
        else
            m_changed.wait_for(lock, *m_next - now, woken);
    }
}

}  // namespace ravhost
