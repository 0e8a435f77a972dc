/*
 * Holds threads on a condition variable: the setters change a flag under the mutex and wake the
 * waiters, who check the flags again in Pass. The counts change under the same mutex.
 */
#include "play/StepGate.h"

#include <chrono>

namespace kinetra {
namespace {
// How often a held step looks whether its player stops: a stop has no way to wake the gate.
constexpr auto kStopLook = std::chrono::milliseconds(10);
}  // namespace

void StepGate::Hold(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = hold;
    }
    m_opened.notify_all();
}

void StepGate::HoldThroughStops(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_holdThroughStops = hold;
    }
    m_opened.notify_all();
}

int StepGate::Waiting() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_waiting;
}

int StepGate::Stopped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stopped;
}

void StepGate::Pass(const std::function<bool()>& giveUp)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_held) {
        return;
    }
    ++m_waiting;
    bool stopped = false;
    while (m_held) {
        // Runs with the mutex locked, so `giveUp` must not call this gate. Once it has answered
        // true it is not asked again, and the thread counts as stopped once.
        if (!stopped && giveUp()) {
            stopped = true;
            ++m_stopped;
        }
        if (stopped && !m_holdThroughStops) {
            break;
        }
        m_opened.wait_for(lock, kStopLook);
    }
    m_stopped -= stopped ? 1 : 0;
    --m_waiting;
}

}  // namespace kinetra
