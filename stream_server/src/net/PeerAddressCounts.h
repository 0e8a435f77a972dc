// How many connections each peer address holds on one listener, for its bound per address. The
// accepting loop counts a connection in; the loop that ends it counts it out.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace pelliton {

class PeerAddressCounts {
public:
    // Counts one more connection of the address; its count with this one.
    int add(uint32_t address);
    // Counts one of the address's connections out.
    void remove(uint32_t address);
    int count(uint32_t address) const;

private:
    mutable std::mutex m_lock;
    std::unordered_map<uint32_t, int> m_counts;  // addresses with a connection only
};

}  // namespace pelliton
