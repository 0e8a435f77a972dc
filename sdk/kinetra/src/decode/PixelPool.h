// Pixel buffers of one size that come back when the picture holding them is gone, so that a
// stream of pictures of one size keeps reusing the same memory: no allocation, page faults or
// zero fill per picture. Pictures may outlive their pool and go on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kinetra {

class PixelPool : public std::enable_shared_from_this<PixelPool> {
public:
    // Gives a buffer back to its pool when the pool still exists; frees it otherwise.
    class Return {
    public:
        Return() = default;
        Return(std::weak_ptr<PixelPool> pool, size_t size) : m_pool(std::move(pool)), m_size(size)
        {
        }
        void operator()(uint8_t* bytes) const;

    private:
        std::weak_ptr<PixelPool> m_pool;
        size_t m_size = 0;
    };
    using Bytes = std::unique_ptr<uint8_t[], Return>;

    // Keeps at most `spares` unused buffers.
    static std::shared_ptr<PixelPool> Create(size_t spares);

    // `size` bytes, uninitialised: a spare one of that size or a new one.
    Bytes Take(size_t size);
    size_t Spares() const;

private:
    explicit PixelPool(size_t spares) : m_maxSpares(spares) {}
    void Give(uint8_t* bytes, size_t size);

    const size_t m_maxSpares;
    mutable std::mutex m_mutex;
    size_t m_size = 0;  // the size of the spares; another size makes them go
    std::vector<std::unique_ptr<uint8_t[]>> m_spares;
};

}  // namespace kinetra
