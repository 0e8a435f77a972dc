// The live connections by key: 63 pages of 1024 slots (keys 1024..65535; key 0 names none), a
// free list that reuses the most recently freed key first, and a generation per slot so an old id
// stops matching. The loop thread changes it; other threads only check ids (under the lock).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

#include "net/RVH_SessionId.h"

namespace pelliton {

class RVH_Session;

class SessionTable {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kPages = 64;

    // A free key (its generation is the new id's sequence), or 0 when the table is full.
    uint16_t takeKey();
    // Stores the session under its id's key; the live count grows.
    void store(RVH_SessionId id, RVH_Session* session);
    // Makes the key free again: its generation moves on, so the id is dead from now on.
    void giveBack(RVH_SessionId id);
    uint16_t generation(uint16_t key) const;
    // The session when the id is valid, else none (loop thread).
    RVH_Session* find(RVH_SessionId id) const;
    // Whether the id is valid, from any thread.
    bool isValid(RVH_SessionId id) const;

    int liveCount() const { return m_live; }
    int freeCount() const { return m_free; }

private:
    struct Slot {
        uint16_t generation = 0;
        uint16_t nextFree = 0;
        RVH_Session* session = nullptr;
    };
    using Page = std::array<Slot, kPageSize>;

    Slot* SlotOf(int key) const;

    std::array<std::unique_ptr<Page>, kPages> m_pages;
    int m_live = 0;
    int m_free = 0;
    uint16_t m_freeHead = 0;
    mutable std::mutex m_lock;
};

}  // namespace pelliton
