// A body the message owns, allocated at its exact size: what a post hands over (a run of
// interleaved media, a reply) is held once, without the doubling a growing buffer leaves, while
// connections that do not read keep it waiting.
#pragma once

#include <cstddef>
#include <vector>

#include "net/RVH_MsgBlock.h"

namespace pelliton {

class RVH_BytesMsgBlock : public RVH_MsgBlock {
public:
    // Takes room for `size` bytes, appended with Add.
    explicit RVH_BytesMsgBlock(std::size_t size) { m_bytes.reserve(size); }
    void Add(const void* bytes, std::size_t size)
    {
        const char* from = static_cast<const char*>(bytes);
        m_bytes.insert(m_bytes.end(), from, from + size);
    }
    const char* data() override { return m_bytes.data(); }
    int size() override { return static_cast<int>(m_bytes.size()); }
    int cost() override
    {
        return static_cast<int>(sizeof *this + m_bytes.capacity()) + kAllocationHeaders;
    }

private:
    // The allocators' headers of the block and its bytes.
    static constexpr int kAllocationHeaders = 32;
    std::vector<char> m_bytes;
};

}  // namespace pelliton
