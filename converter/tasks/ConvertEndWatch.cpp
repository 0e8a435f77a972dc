/*
 * Polls a condition on its own thread until it holds or Stop is called. Stop sets the flag under
 * the mutex, wakes the waiting thread and joins it.
 */
#include "ConvertEndWatch.h"

#include <chrono>

namespace {

// A short clip copies in a few milliseconds; a look costs one lock of the layer.
constexpr std::chrono::milliseconds kLookInterval{5};

}  // namespace

ConvertEndWatch::~ConvertEndWatch()
{
    Stop();
}

void ConvertEndWatch::Start(std::function<bool()> hasEnded, std::function<void()> ended)
{
    // The earlier thread must be joined before its callbacks are replaced.
    Stop();
    m_hasEnded = std::move(hasEnded);
    m_ended = std::move(ended);
    m_stop = false;
    m_thread = std::thread(&ConvertEndWatch::Run, this);
}

void ConvertEndWatch::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ConvertEndWatch::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The mutex is held again while the callbacks run, so they must not call Start or Stop.
    while (!m_wake.wait_for(lock, kLookInterval, [this] { return m_stop; })) {
        if (m_hasEnded()) {
            m_ended();
            return;
        }
    }
}
