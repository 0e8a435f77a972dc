// The bytes between MORVEX_InputData (any thread) and the demuxer's read callback (the transform's
// thread). Bounded: a writer waits a short while for room, then is refused.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

namespace morvex {

class ByteQueue {
public:
    explicit ByteQueue(std::size_t capacity) : m_capacity(capacity) {}

    // False when the queue is closed or stayed full for the whole wait.
    bool Write(const uint8_t* data, std::size_t size, int waitMs);
    // Blocks until bytes arrive; 0 once the queue is closed and empty.
    std::size_t Read(uint8_t* out, std::size_t size);
    // Wakes every waiter; later writes are refused and reads end once the queue is empty.
    void Close();
    // Empties a closed queue and takes writes again; no reader may be waiting.
    void Reopen();

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<uint8_t> m_bytes;
    std::size_t m_capacity;
    bool m_closed = false;
};

}  // namespace morvex
