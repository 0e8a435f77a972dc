/*
 * Queues blocks under one mutex for a waiting reader. Push adds at the back, Read copies from the
 * front and gives the room back, and End sets one of the two flags that stop the stream and wakes
 * the reader.
 */
#include "input/StreamBuffer.h"

#include <algorithm>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
}

namespace kinetra {

StreamBuffer::StreamBuffer(size_t capacity) : m_capacity(capacity) {}

bool StreamBuffer::Push(const uint8_t* data, size_t size)
{
    bool wasEmpty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // With a capacity of 100 and 90 bytes held, a block of 10 fits and one of 11 is refused.
        if (m_closed || m_finished || m_size + size > m_capacity) {
            return false;
        }
        wasEmpty = m_size == 0;
        m_blocks.emplace_back(data, data + size);
        m_size += size;
    }
    // The reader waits only on an empty buffer.
    if (wasEmpty) {
        m_ready.notify_one();
    }
    return true;
}

void StreamBuffer::Close()
{
    End(m_closed);
}

void StreamBuffer::Finish()
{
    End(m_finished);
}

void StreamBuffer::End(bool& flag)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock, so a reader between its check and its sleep cannot miss the wake-up.
        flag = true;
    }
    m_ready.notify_all();
}

int StreamBuffer::Read(uint8_t* out, int size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_closed || m_finished || m_size > 0; });
    if (m_closed || m_size == 0) {
        return AVERROR_EOF;
    }
    size_t n = 0;
    while (n < static_cast<size_t>(size) && !m_blocks.empty()) {
        const std::vector<uint8_t>& block = m_blocks.front();
        // With 4 of 10 bytes read, a request for 8 takes 6 here and 2 from the next block.
        const size_t take = std::min(block.size() - m_readAt, static_cast<size_t>(size) - n);
        std::copy_n(block.data() + m_readAt, take, out + n);
        n += take;
        m_readAt += take;
        if (m_readAt == block.size()) {
            m_blocks.pop_front();
            m_readAt = 0;
        }
    }
    m_size -= n;
    return static_cast<int>(n);
}

int64_t StreamBuffer::Seek(int64_t, int)
{
    return -1;
}

}  // namespace kinetra
