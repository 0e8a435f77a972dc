/*
 * Passes bytes between threads under one lock and one condition variable: writers wait for room,
 * readers for bytes, and closing ends both waits.
 */
#include "ByteQueue.h"

#include <algorithm>
#include <chrono>

namespace morvex {

bool ByteQueue::Write(const uint8_t* data, std::size_t size, int waitMs)
{
    std::unique_lock<std::mutex> guard(m_lock);
    const bool room = m_changed.wait_for(guard, std::chrono::milliseconds(waitMs), [&] {
        // An empty queue takes even a block larger than the capacity, which would otherwise never
        // fit.
        return m_closed || m_bytes.empty() || m_bytes.size() + size <= m_capacity;
    });
    if (!room || m_closed)
        return false;
    m_bytes.insert(m_bytes.end(), data, data + size);
    // Readers and writers share the condition, so waking one alone could pick a writer still
    // without room.
    m_changed.notify_all();
    return true;
}

std::size_t ByteQueue::Read(uint8_t* out, std::size_t size)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_changed.wait(guard, [&] { return m_closed || !m_bytes.empty(); });
    // Closed with 10 bytes left, a read of 64 returns 10, the next 0.
    const std::size_t count = std::min(size, m_bytes.size());
    std::copy_n(m_bytes.begin(), count, out);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(count));
    m_changed.notify_all();
    return count;
}

void ByteQueue::Close()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_closed = true;
    m_changed.notify_all();
}

void ByteQueue::Reopen()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_bytes.clear();
    m_closed = false;
}

}  // namespace morvex
