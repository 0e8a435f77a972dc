/*
 * Copies a received packet into fixed storage and clears the ordering state; the other public
 * fields are left for the caller to set.
 */
#include "BufferedPacket.h"

#include <cstring>

namespace gorvik {

bool BufferedPacket::Fill(const uint8_t* data, size_t size)
{
    if (size > kCapacity) {
        return false;
    }
    std::memcpy(m_data, data, size);
    m_size = size;
    return true;
}

void BufferedPacket::Reset()
{
    m_size = 0;
    useCount = 0;
    isFirstPacket = false;
    nextPacket = nullptr;
}

}  // namespace gorvik
