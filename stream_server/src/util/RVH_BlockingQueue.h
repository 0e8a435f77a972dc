// A locked ring of pointers for any number of producers and consumers. The not-empty signal
// resets when a waiter takes it, so a wake with nothing queued gives none (the consumer skips it).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "util/RVH_CircleQueue.h"
#include "util/RVH_CpuRelax.h"

namespace pelliton {

template <typename T>
class RVH_BlockingQueue {
public:
    int push(T* item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const int result = m_queue.push(item);
        m_length.store(m_queue.length(), std::memory_order_release);
        m_notEmpty = true;
        m_signal.notify_one();
        return result;
    }

    // Waits while the queue is empty; the head item, or none after an empty wake.
    T* pop()
    {
        // A busy producer pushes again within microseconds: looking for it briefly saves the
        // sleep and the wake-up of a blocking wait.
        for (int i = 0; i < kSpinChecks && m_length.load(std::memory_order_acquire) == 0; ++i)
            RVH_CpuRelax();
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_queue.length() == 0) {
            m_signal.wait(lock, [this] { return m_notEmpty; });
            m_notEmpty = false;
        }
        return Take();
    }

    // The head item without waiting, or none.
    T* tryPop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return Take();
    }

    T* top()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queue.top();
    }

    int length()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queue.length();
    }

private:
    static constexpr int kSpinChecks = 4000;

    T* Take()
    {
        T* item = m_queue.pop();
        m_length.store(m_queue.length(), std::memory_order_release);
        return item;
    }

    std::mutex m_lock;
    std::atomic<int> m_length{0};
    std::condition_variable m_signal;
    bool m_notEmpty = false;
    RVH_CircleQueue<T> m_queue;
};

}  // namespace pelliton
