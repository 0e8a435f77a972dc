/*
 * Keeps one server and one table of publish slots, and runs the host's calls against them. Create
 * builds both, Start and Stop run the server, and Destroy releases everything. Calls on an
 * existing publish go through WithSession, which checks the table, and InSlot, which locks the
 * slot and hands it to a lambda that works on the session. Locks are taken in the order manager,
 * table, slot, session, each call skipping those it doesn't need; taking them in another order
 * could deadlock.
 */
#include "api/PublishManager.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "proto/HlsSession.h"
#include "proto/RVH_HlsHandler.h"
#include "proto/RVH_HttpHandlerAdapterFactory.h"
#include "proto/RVH_RtspHandlerAdapter.h"
#include "proto/RtspSession.h"

namespace pelliton {

namespace {
constexpr int kTimeoutSeconds = 60;
constexpr int kRequestQueueLimit = 100;
// The busy text of the HLS server; the RTSP server answers a full house in RTSP's own words.
constexpr char kBusyText[] = "HTTP/1.1 500 Sorry, server is busy now!\r\n";
// A UDP player reads its media and its RTCP on two sockets: the BYE that ends a stream waits
// until the last packets have had this long to be read, so it cannot overtake them.
constexpr std::chrono::milliseconds kByeDrain{500};
// How long a stop then waits for the players to leave.
constexpr std::chrono::seconds kFarewell{2};
}  // namespace

PublishManager& PublishManager::Instance()
{
    // The language initialises a local static once, even when several threads make the first call.
    static PublishManager manager;
    return manager;
}

PublishManager::~PublishManager()
{
    // Covers a host that exits without releasing the module; after an earlier Destroy it finds no
    // table and changes nothing.
    Destroy();
}

PelError PublishManager::Create(int32_t serverType, int32_t port)
{
    std::lock_guard<std::mutex> guard(m_managerLock);
    std::unique_lock<std::shared_mutex> tableGuard(m_tableLock);
    if (m_table != nullptr)
        return PEL_ERR_WRONG_STATE;
    // Held locally until the server type is accepted, so a refused type leaves the manager empty
    // and Create can be tried again. The later move hands over the pointer only; the table stays
    // at its address, and the references given to the handlers remain valid.
    auto table = std::make_unique<PublishSlotTable>(serverType, port);
    RVH_HandlerFactory* handlers = nullptr;
    if (serverType == PEL_SERVER_HLS)
        handlers = new RVH_HttpHandlerAdapterFactory(new RVH_HlsHandlerFactory(*table));
    else if (serverType == PEL_SERVER_RTSP)
        handlers = new RVH_RtspHandlerAdapterFactory(*table, port);
    else
        return PEL_ERR_UNSUPPORTED;
    m_server = std::make_unique<RVH_TcpServer>(port, handlers);
    m_table = std::move(table);
    m_started = false;
    return PEL_OK;
}

PelError PublishManager::Destroy()
{
    std::lock_guard<std::mutex> guard(m_managerLock);
    // Waits for publish calls in progress to end and keeps new ones out until the table is gone.
    std::unique_lock<std::shared_mutex> tableGuard(m_tableLock);
    if (m_table == nullptr)
        return PEL_ERR_WRONG_STATE;
    // The loop ends first: no handler reads a session while the sessions are deleted, and no
    // session posts to a server that is gone.
    if (m_server->isRunning())
        LetClientsFinish();
    m_server->shutdown();
    // Empty slots need no test here: InSlot returns PEL_ERR_NO_SESSION for them, and the result is
    // ignored.
    for (int32_t index = 0; index < PEL_MAX_PUBLISH_SLOTS; ++index)
        InSlot(index, [&](PublishSlot& slot) { return DestroySession(index, slot); });
    // The handlers were built with a reference to the table, so the server is released before it.
    m_server.reset();
    m_table.reset();
    m_started = false;
    return PEL_OK;
}

PelError PublishManager::Start(int32_t workerThreads)
{
    std::lock_guard<std::mutex> guard(m_managerLock);
    if (m_server == nullptr || m_started || m_server->isRunning())
        return PEL_ERR_WRONG_STATE;
    RVH_ServerSettings& settings = m_server->settings();
    settings.timeout = kTimeoutSeconds;
    // Zero or a negative count keeps the server's own setting.
    if (workerThreads > 0)
        settings.workerThreads = workerThreads;
    settings.requestQueueLimit = kRequestQueueLimit;
    settings.busyText = m_table->serverType() == PEL_SERVER_RTSP ? RtspBusyText() : kBusyText;
    // A failed start leaves m_started false, so Start may be called again.
    if (m_server->start() != 0)
        return PEL_ERR_SYSTEM;
    m_started = true;
    return PEL_OK;
}

PelError PublishManager::Stop()
{
    std::lock_guard<std::mutex> guard(m_managerLock);
    if (m_server == nullptr)
        return PEL_ERR_WRONG_STATE;
    {
        // A reader lock is enough, since the table pointer does not change and InSlot guards each
        // slot. Sessions are stopped even if the server is not running; the call then still ends
        // in PEL_ERR_WRONG_STATE.
        std::shared_lock<std::shared_mutex> tableGuard(m_tableLock);
        for (int32_t index = 0; index < PEL_MAX_PUBLISH_SLOTS; ++index)
            InSlot(index, [](PublishSlot& slot) { return MoveSlot(slot, PUBLISH_SLOT_STOPPED); });
    }
    if (!m_started || !m_server->isRunning())
        return PEL_ERR_WRONG_STATE;
    {
        // Shared, so publish calls on other threads can go on while this one waits for players.
        std::shared_lock<std::shared_mutex> tableGuard(m_tableLock);
        LetClientsFinish();
    }
    // Joins the loop: a later Start finds it ended.
    m_server->shutdown();
    m_started = false;
    return PEL_OK;
}

// Works in three passes over the slots: note the sessions that have players to tell, say goodbye
// to them after one common pause, then wait for those players to leave. No slot lock is held
// during the pause.
void PublishManager::LetClientsFinish()
{
    if (m_table->serverType() != PEL_SERVER_RTSP)
        return;
    const auto now = std::chrono::steady_clock::now();
    auto byeTime = now;
    std::vector<int32_t> told;
    for (int32_t index = 0; index < PEL_MAX_PUBLISH_SLOTS; ++index) {
        InSlot(index, [&](PublishSlot& slot) {
            auto& session = static_cast<RtspSession&>(*slot.session);
            if (session.CountByeTracks() > 0) {
                told.push_back(index);
                // The latest time of all sessions wins, so one sleep serves them all. If the
                // newest packet went out 200 ms ago, the BYE waits another 300 ms.
                byeTime = std::max(byeTime, session.LastPacketTime() + kByeDrain);
            }
            return PEL_OK;
        });
    }
    if (told.empty())
        return;
    // Packets sent while the slots were being read could push the time further out; the cap keeps
    // the pause within 500 ms of `now`.
    std::this_thread::sleep_until(std::min(byeTime, now + kByeDrain));
    for (int32_t index : told) {
        // If the publish was destroyed during the pause and its slot is empty, InSlot does not run
        // the lambda.
        InSlot(index, [](PublishSlot& slot) {
            static_cast<RtspSession&>(*slot.session).SayBye();
            return PEL_OK;
        });
    }
    // One deadline for all: ten publishes share the two seconds instead of getting two each.
    const auto deadline = std::chrono::steady_clock::now() + kFarewell;
    for (int32_t index : told) {
        InSlot(index, [&](PublishSlot& slot) {
            static_cast<RtspSession&>(*slot.session).WaitForByeTracksToLeave(deadline);
            return PEL_OK;
        });
    }
}

PelError PublishManager::CreatePublish(const PelPublishInfo* info)
{
    std::shared_lock<std::shared_mutex> tableGuard(m_tableLock);
    if (m_table == nullptr)
        return PEL_ERR_WRONG_STATE;
    if (info == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    for (int32_t index = 0; index < PEL_MAX_PUBLISH_SLOTS; ++index) {
        PublishSlot* slot = m_table->Slot(index);
        if (slot->session != nullptr)
            continue;
        std::lock_guard<std::mutex> slotGuard(slot->slotLock);
        // Tested again under the slot lock, because another CreatePublish may have taken the slot
        // in the meantime.
        if (slot->session != nullptr)
            continue;
        return CreateIn(index, *info);
    }
    return PEL_ERR_NO_FREE_SLOT;
}

// The caller holds the slot lock. The session goes into the slot last, so an error on the way
// deletes it and leaves the slot empty.
PelError PublishManager::CreateIn(int32_t index, const PelPublishInfo& info)
{
    std::unique_ptr<IPublishSession> session;
    if (m_table->serverType() == PEL_SERVER_HLS) {
        session = std::make_unique<HlsSession>();
    } else {
        session = RtspSession::OnServer(*m_server);
    }
    const PelError init = session->Init(&info);
    if (init != PEL_OK)
        return init;
    const char* name = nullptr;
    const int named = session->GetName(&name);
    if (named < 0)
        return named;
    // No later step returns an error, so a registered name never has to be withdrawn here.
    const PelError registered = m_table->RegisterPublishName(name, index);
    if (registered != PEL_OK)
        return registered;
    session->SetIndex(index);
    PublishSlot* slot = m_table->Slot(index);
    std::lock_guard<std::mutex> sessionGuard(slot->sessionLock);
    slot->session = std::move(session);
    slot->state = PUBLISH_SLOT_STOPPED;
    return index;
}

// The slot lock is held while `call` runs, so calls on one publish take turns while other
// publishes proceed. The lock is not recursive: `call` must not enter InSlot for the same slot.
template <typename Call>
PelError PublishManager::InSlot(int32_t index, Call call)
{
    PublishSlot* slot = m_table->Slot(index);
    if (slot == nullptr)
        return PEL_ERR_SYSTEM;
    std::lock_guard<std::mutex> slotGuard(slot->slotLock);
    if (slot->session == nullptr)
        return PEL_ERR_NO_SESSION;
    return call(*slot);
}

template <typename Call>
PelError PublishManager::WithSession(int32_t index, Call call)
{
    // Held until the call returns, which keeps Destroy from releasing the table under it.
    std::shared_lock<std::shared_mutex> tableGuard(m_tableLock);
    if (m_table == nullptr)
        return PEL_ERR_WRONG_STATE;
    return InSlot(index, call);
}

PelError PublishManager::DestroySession(int32_t index, PublishSlot& slot)
{
    m_table->RemovePublishNames(index);
    // Declared before the guard and so destroyed after it: the session is deleted once the session
    // lock is released, though still under the slot lock.
    std::unique_ptr<IPublishSession> doomed;
    std::lock_guard<std::mutex> sessionGuard(slot.sessionLock);
    doomed = std::move(slot.session);
    slot.state = PUBLISH_SLOT_STOPPED;
    return PEL_OK;
}

PelError PublishManager::MoveSlot(PublishSlot& slot, int target)
{
    if (slot.state == target)
        return PEL_ERR_WRONG_STATE;
    const PelError result =
        target == PUBLISH_SLOT_STARTED ? slot.session->Start() : slot.session->Stop();
    // The state follows only a successful change, so a Start that failed can be repeated.
    if (result == PEL_OK)
        slot.state = target;
    return result;
}

PelError PublishManager::DestroyPublish(int32_t index)
{
    return WithSession(index, [&](PublishSlot& slot) { return DestroySession(index, slot); });
}

PelError PublishManager::StartPublish(int32_t index)
{
    return WithSession(index,
                       [](PublishSlot& slot) { return MoveSlot(slot, PUBLISH_SLOT_STARTED); });
}

PelError PublishManager::StopPublish(int32_t index)
{
    return WithSession(index,
                       [](PublishSlot& slot) { return MoveSlot(slot, PUBLISH_SLOT_STOPPED); });
}

PelError PublishManager::InputData(int32_t index, int32_t dataType, const void* data,
                                   int32_t length)
{
    return WithSession(index, [&](PublishSlot& slot) {
        // Read under the slot lock, so a StopPublish cannot slip in between this test and the
        // input.
        if (slot.state != PUBLISH_SLOT_STARTED)
            return PEL_ERR_WRONG_STATE;
        if (data == nullptr)
            return PEL_ERR_BAD_ARGUMENT;
        return slot.session->InputData(dataType, static_cast<const uint8_t*>(data), length);
    });
}

PelError PublishManager::SetPublishParam(int32_t index, int32_t type, const void* body,
                                         int32_t size)
{
    // The slot's state is not tested, so parameters can be set before StartPublish.
    return WithSession(index, [&](PublishSlot& slot) {
        if (body == nullptr)
            return PEL_ERR_BAD_ARGUMENT;
        return slot.session->SetParam(type, body, size);
    });
}

PelError PublishManager::SetMsgCallBack(int32_t index, RvhPublishMsgCallback callback, void* user)
{
    return WithSession(
        index, [&](PublishSlot& slot) { return slot.session->SetMsgCallBack(callback, user); });
}

}  // namespace pelliton
