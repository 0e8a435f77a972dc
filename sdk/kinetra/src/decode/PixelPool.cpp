/*
 * Lends out buffers and collects them through the deleter each one carries. Take pops a spare or
 * allocates; Return passes the bytes to Give if the pool can still be locked. The mutex guards the
 * spares and their size.
 */
#include "decode/PixelPool.h"

namespace kinetra {

void PixelPool::Return::operator()(uint8_t* bytes) const
{
    if (const std::shared_ptr<PixelPool> pool = m_pool.lock()) {
        pool->Give(bytes, m_size);
    } else {
        delete[] bytes;
    }
}

std::shared_ptr<PixelPool> PixelPool::Create(size_t spares)
{
    return std::shared_ptr<PixelPool>(new PixelPool(spares));
}

PixelPool::Bytes PixelPool::Take(size_t size)
{
    std::unique_ptr<uint8_t[]> bytes;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (size != m_size) {
            m_spares.clear();
            m_size = size;
        } else if (!m_spares.empty()) {
            bytes = std::move(m_spares.back());
            m_spares.pop_back();
        }
    }
    if (!bytes) {
        bytes.reset(new uint8_t[size]);
    }
    return Bytes(bytes.release(), Return(weak_from_this(), size));
}

size_t PixelPool::Spares() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_spares.size();
}

void PixelPool::Give(uint8_t* bytes, size_t size)
{
    // Declared before the lock, so a buffer that is not kept is freed after the mutex is released.
    std::unique_ptr<uint8_t[]> owned(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (size == m_size && m_spares.size() < m_maxSpares) {
        m_spares.push_back(std::move(owned));
    }
}

}  // namespace kinetra
