#include "net/SessionTable.h"

namespace pelliton {

SessionTable::Slot* SessionTable::SlotOf(int key) const
{
    const Page* page = m_pages[key / kPageSize].get();
    return key / kPageSize == 0 || page == nullptr ? nullptr
                                                   : const_cast<Slot*>(&(*page)[key % kPageSize]);
}

uint16_t SessionTable::takeKey()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_freeHead == 0) {
        int index = 1;
        while (index < kPages && m_pages[index] != nullptr)
            ++index;
        if (index == kPages)
            return 0;
        m_pages[index] = std::make_unique<Page>();
        Page& page = *m_pages[index];
        const int first = index * kPageSize;
        // Linked so that the page's lowest key is taken first.
        for (int i = 0; i < kPageSize; ++i)
            page[i].nextFree = i + 1 < kPageSize ? static_cast<uint16_t>(first + i + 1) : 0;
        m_freeHead = static_cast<uint16_t>(first);
        m_free += kPageSize;
    }
    const uint16_t key = m_freeHead;
    m_freeHead = SlotOf(key)->nextFree;
    --m_free;
    return key;
}

void SessionTable::store(RVH_SessionId id, RVH_Session* session)
{
    std::lock_guard<std::mutex> lock(m_lock);
    SlotOf(RVH_SessionKey(id))->session = session;
    ++m_live;
}

void SessionTable::giveBack(RVH_SessionId id)
{
    std::lock_guard<std::mutex> lock(m_lock);
    const int key = RVH_SessionKey(id);
    Slot* slot = SlotOf(key);
    if (slot->session != nullptr)
        --m_live;
    ++slot->generation;
    slot->session = nullptr;
    slot->nextFree = m_freeHead;
    m_freeHead = static_cast<uint16_t>(key);
    ++m_free;
}

uint16_t SessionTable::generation(uint16_t key) const
{
    const Slot* slot = SlotOf(key);
    return slot == nullptr ? 0 : slot->generation;
}

RVH_Session* SessionTable::find(RVH_SessionId id) const
{
    const Slot* slot = SlotOf(RVH_SessionKey(id));
    if (slot == nullptr || slot->session == nullptr || slot->generation != RVH_SessionSequence(id))
        return nullptr;
    return slot->session;
}

bool SessionTable::isValid(RVH_SessionId id) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return find(id) != nullptr;
}

}  // namespace pelliton
