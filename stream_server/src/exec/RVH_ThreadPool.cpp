/*
 * Runs jobs, each a function with one argument, on threads started on demand and kept for reuse.
 * dispatch fills a ThreadRecord and either wakes the parked thread that owns it or starts a new
 * one. That thread runs the job in ThreadMain, puts its record back on m_idle and parks until the
 * next Wake. The idle stack and the thread count change under m_lock, while each record has its
 * own lock for the sleep and the wake-up.
 */
#include "exec/RVH_ThreadPool.h"

#include <system_error>

#include <unistd.h>

#include "util/RVH_CpuRelax.h"
#include "util/RVH_Log.h"

namespace pelliton {

RVH_ThreadPool::RVH_ThreadPool(int maxThreads, const char* name)
    : m_name(name != nullptr ? name : "unknown"), m_max(maxThreads > 0 ? maxThreads : 2)
{
    m_idle.reserve(m_max);
}

int RVH_ThreadPool::totalThreads()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_total;
}

int RVH_ThreadPool::idleThreads()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_idle.size());
}

int RVH_ThreadPool::dispatch(RVH_TaskFn function, void* argument)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return !m_idle.empty() || m_total < m_max; });
    if (!m_idle.empty()) {
        ThreadRecord* record = m_idle.back();
        m_idle.pop_back();
        // The record has left m_idle, so no other caller can fill it, and its thread reads these
        // fields only after it sees woken set.
        record->function = function;
        record->argument = argument;
        Wake(record);
        return 0;
    }
    auto record = std::make_unique<ThreadRecord>();
    record->function = function;
    record->argument = argument;
    try {
        record->thread = std::thread(&RVH_ThreadPool::ThreadMain, this, record.get());
    } catch (const std::system_error&) {
        RVH_Log(RVH_LOG_WARNING, "[tp@%s] cannot create thread\n", m_name.c_str());
        return -1;
    }
    // m_lock is still held, so a thread whose first job ends at once cannot enter m_idle before it
    // is counted.
    ++m_total;
    m_records.push_back(std::move(record));
    return 0;
}

void RVH_ThreadPool::Park(ThreadRecord* record)
{
    // A busy executor hands the next job within microseconds: looking for it briefly saves
    // the sleep and the wake-up of a blocking wait.
    for (int i = 0; i < kSpinChecks && !record->woken.load(std::memory_order_acquire); ++i)
        RVH_CpuRelax();
    if (!record->woken.load(std::memory_order_acquire)) {
        std::unique_lock<std::mutex> own(record->lock);
        record->sleeping = true;
        // Wake sets the flag under this lock, so a wake-up between the test and the sleep is not
        // lost.
        record->wake.wait(own, [record] { return record->woken.load(); });
        record->sleeping = false;
    }
    record->woken.store(false, std::memory_order_relaxed);
}

void RVH_ThreadPool::Wake(ThreadRecord* record)
{
    std::lock_guard<std::mutex> own(record->lock);
    record->woken.store(true, std::memory_order_release);
    if (record->sleeping)
        record->wake.notify_one();
}

void RVH_ThreadPool::ThreadMain(ThreadRecord* record)
{
    RVH_Log(RVH_LOG_NOTICE, "[tp@%s] create thread#%ld\n", m_name.c_str(),
            static_cast<long>(gettid()));
    for (;;) {
        record->function(record->argument);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_shutdown)
                break;
            // From here a dispatch may call Wake before Park has begun; woken stays set and Park
            // then returns at once.
            m_idle.push_back(record);
            m_changed.notify_all();
        }
        Park(record);
        if (m_shutdown.load())
            break;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    --m_total;
    m_changed.notify_all();
}

RVH_ThreadPool::~RVH_ThreadPool()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (static_cast<int>(m_idle.size()) < m_total) {
        RVH_Log(RVH_LOG_NOTICE, "[tp@%s] waiting for %d thread(s) to finish\n", m_name.c_str(),
                m_total - static_cast<int>(m_idle.size()));
        // A running job keeps its record out of m_idle, so equal counts mean that no job is left.
        m_changed.wait(lock, [this] { return static_cast<int>(m_idle.size()) >= m_total; });
    }
    // Set before the wake-ups, so that a woken thread leaves its loop instead of running its
    // previous job again.
    m_shutdown = true;
    for (ThreadRecord* record : m_idle)
        Wake(record);
    if (m_total > 0) {
        RVH_Log(RVH_LOG_NOTICE, "[tp@%s] waiting for %d thread(s) to exit\n", m_name.c_str(),
                m_total);
        m_changed.wait(lock, [this] { return m_total <= 0; });
    }
    RVH_Log(RVH_LOG_NOTICE, "[tp@%s] destroy %d thread structure(s)\n", m_name.c_str(),
            static_cast<int>(m_idle.size()));
    m_idle.clear();
    lock.unlock();
    // Joined without m_lock, which an exiting thread may still be releasing.
    for (auto& record : m_records)
        record->thread.join();
}

}  // namespace pelliton
