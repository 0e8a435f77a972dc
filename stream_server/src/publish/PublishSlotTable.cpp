/*
 * Keeps the list that maps publish names to slot indexes, next to the fixed array of slots. A
 * handler turns a name into an index with LookupPublishName, then reaches the session through that
 * index. The name list has its own mutex, while the slot accessors take no lock and leave the
 * slot's locks to the caller.
 */
#include "publish/PublishSlotTable.h"

#include <new>

namespace pelliton {

namespace {
// Indexes are compared unsigned, so a negative index counts as above 499.
bool InRange(int32_t index)
{
    return static_cast<uint32_t>(index) < PEL_MAX_PUBLISH_SLOTS;
}
}  // namespace

PublishSlotTable::PublishSlotTable(int32_t serverType, int32_t port)
    : m_serverType(serverType), m_port(port)
{
}

PublishSlotTable::~PublishSlotTable()
{
    // The list's own destructor frees only its pointer array, so the entries must be deleted here.
    m_names.deleteAll();
}

PelError PublishSlotTable::RegisterPublishName(const char* name, int32_t index)
{
    if (name == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    // One lock spans the scan and the append, so two threads cannot both register the same name.
    std::lock_guard<std::mutex> lock(m_nameListLock);
    for (int i = 0; i < m_names.count(); ++i) {
        if (m_names.getItem(i)->name == name)
            return PEL_ERR_NAME_IN_USE;
    }
    PublishName* entry = new (std::nothrow) PublishName{name, index};
    if (entry == nullptr)
        return PEL_ERR_NO_MEMORY;
    if (m_names.append(entry) != 0) {
        delete entry;
        return PEL_ERR_NO_MEMORY;
    }
    return PEL_OK;
}

void PublishSlotTable::RemovePublishNames(int32_t index)
{
    std::lock_guard<std::mutex> lock(m_nameListLock);
    // Runs backwards because deleteItem moves later entries down: going forwards, deleting entry 2
    // would put entry 3 in its place and skip it.
    for (int i = m_names.count() - 1; i >= 0; --i) {
        if (m_names.getItem(i)->index == index)
            m_names.deleteItem(i);
    }
}

PelError PublishSlotTable::LookupPublishName(const char* name)
{
    if (name == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_nameListLock);
    for (int i = 0; i < m_names.count(); ++i) {
        const PublishName* entry = m_names.getItem(i);
        if (entry->name == name)
            return entry->index;
    }
    return PEL_ERR_NOT_FOUND;
}

PelError PublishSlotTable::GetPublishSession(int32_t index, IPublishSession** session)
{
    if (!InRange(index))
        return PEL_ERR_SYSTEM;
    if (session == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    *session = m_slots[index].session.get();
    return PEL_OK;
}

PublishSlot* PublishSlotTable::Slot(int32_t index)
{
    return InRange(index) ? &m_slots[index] : nullptr;
}

}  // namespace pelliton
