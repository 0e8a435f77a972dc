/*
 * Post queues a pair of calls, a worker runs the first without the lock, and the second goes back
 * as an event to the pool's own thread. The queue, both flags and the running count are shared
 * under m_mutex. m_wake tells the workers about new work, a released hold or the stop.
 */
#include "OpenerPool.h"

#include <utility>

OpenerPool::OpenerPool(int nThreads) : m_nThreads(nThreads > 0 ? nThreads : 1) {}

OpenerPool::~OpenerPool()
{
    Stop();
}

// A worker must not call this, as it would join itself. The cleared vector makes the destructor's
// second call harmless.
void OpenerPool::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopping = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
}

void OpenerPool::HoldWork(bool bHold)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bHeld = bHold;
    }
    m_wake.notify_all();
}

int OpenerPool::Outstanding()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_queue.size()) + m_nRunning;
}

void OpenerPool::Post(std::function<void()> work, std::function<void()> done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.emplace_back(std::move(work), std::move(done));
        while (static_cast<int>(m_threads.size()) < m_nThreads)
            m_threads.emplace_back(&OpenerPool::Run, this);
    }
    m_wake.notify_one();
}

void OpenerPool::Run()
{
    for (;;) {
        std::pair<std::function<void()>, std::function<void()>> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bStopping || (!m_bHeld && !m_queue.empty()); });
            // An empty queue gets past the wait only when stopping, so queued jobs still run
            // before the thread ends, even while held.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            ++m_nRunning;
        }
        job.first();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_nRunning;
        }
        // Queued to the pool itself: a pool destroyed first drops the call with its events.
        QMetaObject::invokeMethod(this, std::move(job.second), Qt::QueuedConnection);
    }
}
