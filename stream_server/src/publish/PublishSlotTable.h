// Up to 500 publish slots, each holding one session under a unique publish name. The exported
// functions own the table for the life of the server; the network handlers look a slot up by name
// (name-list lock alone) and then use its session under the slot's session lock alone.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Pelliton.h"
#include "publish/IPublishSession.h"
#include "util/RVH_ArrayList.h"

namespace pelliton {

enum PublishSlotState { PUBLISH_SLOT_STOPPED = 1, PUBLISH_SLOT_STARTED = 2 };

struct PublishSlot {
    std::unique_ptr<IPublishSession> session;
    int state = PUBLISH_SLOT_STOPPED;
    std::mutex slotLock;     // serialises the export operations on the slot
    std::mutex sessionLock;  // held while a handler reads the session and while it is deleted
};

struct PublishName {
    std::string name;
    int32_t index;
};

class PublishSlotTable {
public:
    PublishSlotTable(int32_t serverType, int32_t port);
    // The caller has deleted every session first.
    ~PublishSlotTable();
    PublishSlotTable(const PublishSlotTable&) = delete;
    PublishSlotTable& operator=(const PublishSlotTable&) = delete;

    int32_t serverType() const { return m_serverType; }
    int32_t port() const { return m_port; }

    // 0, PEL_ERR_NAME_IN_USE (exact, case-sensitive), PEL_ERR_NO_MEMORY or PEL_ERR_BAD_ARGUMENT.
    PelError RegisterPublishName(const char* name, int32_t index);
    void RemovePublishNames(int32_t index);
    // The slot index of the name, PEL_ERR_NOT_FOUND or PEL_ERR_BAD_ARGUMENT.
    PelError LookupPublishName(const char* name);
    // The slot's session (or none) without taking a lock; PEL_ERR_SYSTEM for an index above 499.
    PelError GetPublishSession(int32_t index, IPublishSession** session);
    // The slot itself, or none for an index above 499.
    PublishSlot* Slot(int32_t index);

private:
    int32_t m_serverType;
    int32_t m_port;
    std::array<PublishSlot, PEL_MAX_PUBLISH_SLOTS> m_slots;
    std::mutex m_nameListLock;
    RVH_ArrayList<PublishName> m_names;
};

}  // namespace pelliton
