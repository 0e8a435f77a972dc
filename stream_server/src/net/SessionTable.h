// The live connections by key: 63 pages of 1024 slots (keys 1024..65535; key 0 names none), a
// free list that reuses the most recently freed key first, and a generation per slot so an old id
// stops matching. Ids are unique across all loops of a server; each slot also names the loop that
// owns its connection. Keys are taken and given back under the lock; any thread may look an id up.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/RVH_SessionId.h"

namespace pelliton {

class RVH_Session;

class SessionTable {
public:
    static constexpr int kPageSize = 1024;
    static constexpr int kPages = 64;

    SessionTable() = default;
    ~SessionTable();
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // A free key (its generation is the new id's sequence), or 0 when the table is full.
    uint16_t takeKey();
    // Stores the session under its id's key, owned by the given loop; the live count grows.
    void store(RVH_SessionId id, RVH_Session* session, int owner = 0);
    // Makes the key free again: its generation moves on, so the id is dead from now on.
    void giveBack(RVH_SessionId id);
    uint16_t generation(uint16_t key) const;
    // The session when the id is valid and the loop owns it, else none. Only the owning loop
    // may use what it gets.
    RVH_Session* find(RVH_SessionId id, int owner = 0) const;
    // The loop owning the id's connection, or -1 when the id is dead.
    int ownerOf(RVH_SessionId id) const;
    // Whether the id is valid, from any thread.
    bool isValid(RVH_SessionId id) const { return ownerOf(id) >= 0; }

    int liveCount() const { return m_live.load(std::memory_order_relaxed); }
    int freeCount() const { return m_free.load(std::memory_order_relaxed); }

private:
    struct Slot {
        std::atomic<uint16_t> generation{0};
        uint16_t nextFree = 0;
        std::atomic<RVH_Session*> session{nullptr};
        std::atomic<int> owner{0};
    };
    using Page = std::array<Slot, kPageSize>;

    Slot* SlotOf(int key) const;
    // The slot's session and owner as they stand for the id, read without the lock.
    bool Read(RVH_SessionId id, RVH_Session*& session, int& owner) const;

    std::array<std::atomic<Page*>, kPages> m_pages{};
    std::atomic<int> m_live{0};
    std::atomic<int> m_free{0};
    uint16_t m_freeHead = 0;
    mutable std::mutex m_lock;
};

}  // namespace pelliton
