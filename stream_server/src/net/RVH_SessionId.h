// A connection's 32-bit id: its session-table key in the low 16 bits, the key's generation in the
// high 16 bits. Log lines print it as "key.sequence".
#pragma once

#include <cstdint>

namespace pelliton {

using RVH_SessionId = uint32_t;

inline RVH_SessionId RVH_MakeSessionId(uint16_t key, uint16_t sequence)
{
    return static_cast<RVH_SessionId>(key) | (static_cast<RVH_SessionId>(sequence) << 16);
}
inline int RVH_SessionKey(RVH_SessionId id)
{
    return static_cast<int>(id & 0xffffu);
}
inline int RVH_SessionSequence(RVH_SessionId id)
{
    return static_cast<int>(id >> 16);
}

}  // namespace pelliton
