/*
 * Hands out 16-bit connection keys and resolves ids to sessions without making readers lock. A key
 * is taken first, the session is stored under the id made from it, and the key is given back at
 * the end. Those changes run under one mutex, while lookups read atomics and compare the slot's
 * generation before and after. Pages are added on demand and stay until the destructor, so a
 * slot's address holds for the table's lifetime.
 */
#include "net/SessionTable.h"

namespace pelliton {

SessionTable::~SessionTable()
{
    for (auto& page : m_pages)
        delete page.load();
}

// Key 2050 is slot 2 of page 2. Keys below 1024 give null, as page 0 is never allocated.
SessionTable::Slot* SessionTable::SlotOf(int key) const
{
    Page* page = m_pages[key / kPageSize].load(std::memory_order_acquire);
    return key / kPageSize == 0 || page == nullptr ? nullptr : &(*page)[key % kPageSize];
}

uint16_t SessionTable::takeKey()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_freeHead == 0) {
        int index = 1;
        while (index < kPages && m_pages[index].load() != nullptr)
            ++index;
        if (index == kPages)
            return 0;
        auto* page = new Page();
        const int first = index * kPageSize;
        // Linked so that the page's lowest key is taken first.
        for (int i = 0; i < kPageSize; ++i)
            (*page)[i].nextFree = i + 1 < kPageSize ? static_cast<uint16_t>(first + i + 1) : 0;
        // Published only once its links are written: the release pairs with the acquire in SlotOf,
        // so a reader without the lock finds a constructed page.
        m_pages[index].store(page, std::memory_order_release);
        m_freeHead = static_cast<uint16_t>(first);
        m_free += kPageSize;
    }
    const uint16_t key = m_freeHead;
    m_freeHead = SlotOf(key)->nextFree;
    --m_free;
    return key;
}

void SessionTable::store(RVH_SessionId id, RVH_Session* session, int owner)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Slot* slot = SlotOf(RVH_SessionKey(id));
    slot->owner.store(owner);
    slot->session.store(session);
    ++m_live;
}

void SessionTable::giveBack(RVH_SessionId id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int key = RVH_SessionKey(id);
    Slot* slot = SlotOf(key);
    // A key that was taken but never stored can come back too; it was not counted as live.
    if (slot->session.load() != nullptr)
        --m_live;
    // The generation moves first: a reader that saw the old one unchanged around its reads of
    // the session and owner read the ones of that id.
    slot->generation.fetch_add(1);
    slot->session.store(nullptr);
    slot->nextFree = m_freeHead;
    m_freeHead = static_cast<uint16_t>(key);
    ++m_free;
}

uint16_t SessionTable::generation(uint16_t key) const
{
    const Slot* slot = SlotOf(key);
    return slot == nullptr ? 0 : slot->generation.load();
}

bool SessionTable::Read(RVH_SessionId id, RVH_Session*& session, int& owner) const
{
    const Slot* slot = SlotOf(RVH_SessionKey(id));
    if (slot == nullptr || slot->generation.load() != RVH_SessionSequence(id))
        return false;
    session = slot->session.load();
    owner = slot->owner.load();
    // A null session here means the key is taken but nothing is stored under it yet.
    return session != nullptr && slot->generation.load() == RVH_SessionSequence(id);
}

RVH_Session* SessionTable::find(RVH_SessionId id, int owner) const
{
    RVH_Session* session = nullptr;
    int holder = -1;
    return Read(id, session, holder) && holder == owner ? session : nullptr;
}

int SessionTable::ownerOf(RVH_SessionId id) const
{
    RVH_Session* session = nullptr;
    int holder = -1;
    return Read(id, session, holder) ? holder : -1;
}

}  // namespace pelliton
