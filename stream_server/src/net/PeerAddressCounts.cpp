/*
 * Counts connections per address under one mutex, so several loops may call it at once.
 */
#include "net/PeerAddressCounts.h"

namespace pelliton {

int PeerAddressCounts::add(uint32_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return ++m_counts[address];
}

void PeerAddressCounts::remove(uint32_t address)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_counts.find(address);
    // Erasing at zero keeps the map to connected addresses; an unknown address is ignored.
    if (it != m_counts.end() && --it->second <= 0)
        m_counts.erase(it);
}

int PeerAddressCounts::count(uint32_t address) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_counts.find(address);
    return it != m_counts.end() ? it->second : 0;
}

}  // namespace pelliton
