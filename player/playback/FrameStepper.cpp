#include "FrameStepper.h"

#include <utility>

#include "Kinetra.h"

FrameStepper::~FrameStepper()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void FrameStepper::Ask(int32_t nPort, bool bForward, Landed landed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back({nPort, bForward, std::move(landed)});
        if (!m_thread.joinable())
            m_thread = std::thread(&FrameStepper::Run, this);
    }
    m_wake.notify_all();
}

bool FrameStepper::IsBusy()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bUnderWay || !m_queue.empty();
}

void FrameStepper::Drop()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
}

bool FrameStepper::TakeOverPort(int32_t nPort)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    if (!m_bUnderWay || m_nUnderWayPort != nPort)
        return false;
    m_bFreePort = true;
    return true;
}

void FrameStepper::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStopping || !m_queue.empty(); });
        if (m_bStopping)
            return;
        const Step step = std::move(m_queue.front());
        m_queue.pop_front();
        m_bUnderWay = true;
        m_nUnderWayPort = step.nPort;
        lock.unlock();
        const bool done =
            (step.bForward ? Kntr4_OneByOne(step.nPort) : Kntr4_OneByOneBack(step.nPort)) != 0;
        const uint32_t error = done ? 0u : Kntr4_GetLastError(step.nPort);
        // No longer busy once the window hears of the landing: its controls ask then.
        lock.lock();
        m_bUnderWay = false;
        const bool freePort = std::exchange(m_bFreePort, false);
        lock.unlock();
        step.landed(done, error);
        if (freePort)
            Kntr4_FreePort(step.nPort);
        lock.lock();
    }
}
