// The one module-wide state behind the exports: the server and the slot table, built by
// HLS_RVH_Create and released by HLS_RVH_Destory. The manager lock serialises the server calls;
// the publish calls share a reader lock with them, so the table cannot go away under a publish
// call, and then work under the slot lock.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>

#include "Pelliton.h"
#include "net/RVH_TcpServer.h"
#include "publish/PublishSlotTable.h"

namespace pelliton {

class PublishManager {
public:
    static PublishManager& Instance();
    ~PublishManager();

    PelError Create(int32_t serverType, int32_t port);
    PelError Destroy();
    PelError Start(int32_t workerThreads);
    PelError Stop();
    PelError CreatePublish(const PelPublishInfo* info);
    PelError DestroyPublish(int32_t index);
    PelError StartPublish(int32_t index);
    PelError StopPublish(int32_t index);
    PelError InputData(int32_t index, int32_t dataType, const void* data, int32_t length);
    PelError SetPublishParam(int32_t index, int32_t type, const void* body, int32_t size);
    PelError SetMsgCallBack(int32_t index, RvhPublishMsgCallback callback, void* user);

private:
    PublishManager() = default;
    // Runs `call` on a slot that holds a session, under the slot lock; the caller holds the
    // table lock.
    template <typename Call>
    PelError InSlot(int32_t index, Call call);
    // InSlot after the table check, under the table's reader lock.
    template <typename Call>
    PelError WithSession(int32_t index, Call call);
    PelError CreateIn(int32_t index, const PelPublishInfo& info);
    PelError DestroySession(int32_t index, PublishSlot& slot);
    // Before the server closes the connections: players learn that their streams end and get a
    // moment to play what they received and leave (a player over UDP cannot tell the end of a
    // stream from a closed connection otherwise). The caller holds the table lock.
    void LetClientsFinish();
    // Starts or stops the slot's session; refused when the slot is in that state already.
    static PelError MoveSlot(PublishSlot& slot, int target);

    std::mutex m_managerLock;
    std::shared_mutex m_tableLock;  // exclusive while the table is built or released
    std::unique_ptr<PublishSlotTable> m_table;
    std::unique_ptr<RVH_TcpServer> m_server;
    bool m_started = false;
};

}  // namespace pelliton
