// A locked ring of pointers for any number of producers and consumers. The not-empty signal
// resets when a waiter takes it, so a wake with nothing queued gives none (the consumer skips it).
#pragma once

#include <condition_variable>
#include <mutex>

#include "util/RVH_CircleQueue.h"

namespace pelliton {

template <typename T>
class RVH_BlockingQueue {
public:
    int push(T* item)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        const int result = m_queue.push(item);
        m_notEmpty = true;
        m_signal.notify_one();
        return result;
    }

    // Waits while the queue is empty; the head item, or none after an empty wake.
    T* pop()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_queue.length() == 0) {
            m_signal.wait(lock, [this] { return m_notEmpty; });
            m_notEmpty = false;
        }
        return m_queue.pop();
    }

    // The head item without waiting, or none.
    T* tryPop()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_queue.pop();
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
    std::mutex m_lock;
    std::condition_variable m_signal;
    bool m_notEmpty = false;
    RVH_CircleQueue<T> m_queue;
};

}  // namespace pelliton
