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
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed || m_bytes.size() + size > m_capacity) {
            return false;
        }
        m_bytes.insert(m_bytes.end(), data, data + size);
    }
    m_ready.notify_one();
    return true;
}

void StreamBuffer::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_ready.notify_all();
}

int StreamBuffer::Read(uint8_t* out, int size)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_ready.wait(lock, [this] { return m_closed || !m_bytes.empty(); });
    if (m_closed) {
        return AVERROR_EOF;
    }
    const size_t n = std::min(m_bytes.size(), static_cast<size_t>(size));
    std::copy_n(m_bytes.begin(), n, out);
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
    return static_cast<int>(n);
}

int64_t StreamBuffer::Seek(int64_t, int)
{
    return -1;
}

}  // namespace kinetra
