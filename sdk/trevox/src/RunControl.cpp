/*
 * Carries stop and pause between threads: setters change a flag under the mutex and notify, so a
 * worker between testing the flags and sleeping cannot miss the change.
 */
#include "RunControl.h"

namespace trevox {

void RunControl::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = false;
    m_paused = false;
}

void RunControl::RequestStop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_changed.notify_all();
}

void RunControl::SetPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paused = paused;
    m_changed.notify_all();
}

void RunControl::WaitWhilePaused()
{
    // Unpaused, this costs one atomic load and no lock.
    if (!m_paused) {
        return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_paused || m_stop; });
}

}  // namespace trevox
