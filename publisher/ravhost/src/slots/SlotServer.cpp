#include "slots/SlotServer.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "proto/HlsSession.h"
#include "proto/RVH_HlsHandler.h"
#include "proto/RVH_HttpHandlerAdapterFactory.h"
#include "proto/RVH_RtspHandlerAdapter.h"
#include "proto/RtspSession.h"

namespace ravhost {

using namespace pelliton;

namespace {
constexpr int kTimeoutSeconds = 60;
// The reply of a full HTTP server (RTSP answers in its own words, RVH_RtspHandlerAdapter).
constexpr char kHttpBusyText[] =
    "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n";
// The path prefixes of the publisher's RTSP URLs: a local file, a live source.
const std::string kRtspPrefixes[] = {"vod/", "live/"};

RVH_HandlerFactory* MakeHandlers(SlotServer::Kind kind, PublishSlotTable& table, int port)
{
    if (kind == SlotServer::HLS)
        return new RVH_HttpHandlerAdapterFactory(new RVH_HlsHandlerFactory(table));
    return new RVH_RtspHandlerAdapterFactory(table, port);
}
}  // namespace

SlotServer::SlotServer(Kind kind, int port, const std::string& bindAddress,
                       std::chrono::milliseconds farewell)
    : m_kind(kind),
      m_table(kind == HLS ? PEL_SERVER_HLS : PEL_SERVER_RTSP, port),
      m_server(port, MakeHandlers(kind, m_table, port)),
      m_farewell(farewell)
{
    m_server.setBindAddress(bindAddress);
    if (kind == HLS)
        m_retireTimer = std::make_unique<DueTimer>([this] { FreeEnded(); });
}

SlotServer::~SlotServer()
{
    // No player is waited for, and the loop ends before the sessions go: no handler reads a
    // session being deleted. The timer frees nothing from now on.
    if (m_retireTimer)
        m_retireTimer->Stop();
    EndFarewells();
    m_server.shutdown();
    for (int32_t slot = 0; slot < PEL_MAX_PUBLISH_SLOTS; ++slot)
        InSlot(slot, [&](PublishSlot& entry) { return Free(slot, entry); });
}

int SlotServer::Start(int maxConnections)
{
    RVH_ServerSettings& settings = m_server.settings();
    settings.timeout = kTimeoutSeconds;
    settings.maxConnections = maxConnections;
    // No one address may take every place: a quarter stays for the others.
    settings.maxConnectionsPerAddress = maxConnections - maxConnections / 4;
    settings.busyText = m_kind == HLS ? kHttpBusyText : RtspBusyText();
    m_stopping = false;
    return m_server.start();
}

void SlotServer::Stop()
{
    // Before any slot lock: a point that is ending holds its slot's lock for its farewell.
    EndFarewells();
    for (int32_t slot = 0; slot < PEL_MAX_PUBLISH_SLOTS; ++slot)
        Move(slot, PUBLISH_SLOT_STOPPED);
    m_server.shutdown();
}

void SlotServer::EndFarewells()
{
    m_stopping = true;
    if (m_kind != RTSP)
        return;
    for (int32_t slot = 0; slot < PEL_MAX_PUBLISH_SLOTS; ++slot) {
        PublishSlot* entry = m_table.Slot(slot);
        std::lock_guard<std::mutex> sessionGuard(entry->sessionLock);
        if (entry->session != nullptr)
            static_cast<RtspSession&>(*entry->session).WakeFarewell();
    }
}

template <typename Call>
PelError SlotServer::InSlot(int32_t slot, Call call)
{
    PublishSlot* entry = m_table.Slot(slot);
    if (entry == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(entry->slotLock);
    if (entry->session == nullptr)
        return PEL_ERR_NO_SESSION;
    return call(*entry);
}

int32_t SlotServer::Create(const std::string& name, const void* header, int32_t headerLength)
{
    std::vector<std::string> names;
    if (m_kind == HLS) {
        names.push_back(name);
    } else {
        for (const std::string& prefix : kRtspPrefixes)
            names.push_back(prefix + name);
    }
    // An ended point of the same name makes way for the new one; with no slot free, the ended
    // points go too.
    FreeRetired([&](int32_t slot) {
        return m_names[static_cast<std::size_t>(slot)].front() == names.front();
    });
    int32_t result = CreateIn(names, name, header, headerLength);
    if (result == PEL_ERR_NO_FREE_SLOT) {
        FreeRetired([](int32_t) { return true; });
        result = CreateIn(names, name, header, headerLength);
    }
    return result;
}

template <typename Pred>
void SlotServer::FreeRetired(Pred pred)
{
    for (int32_t slot = 0; slot < PEL_MAX_PUBLISH_SLOTS; ++slot) {
        PublishSlot* entry = m_table.Slot(slot);
        std::lock_guard<std::mutex> guard(entry->slotLock);
        if (m_retired[static_cast<std::size_t>(slot)] && pred(slot))
            Free(slot, *entry);
    }
}

void SlotServer::FreeEnded()
{
    const DueTimer::TimePoint now = m_retireTimer->Now();
    std::optional<DueTimer::TimePoint> next;
    FreeRetired([&](int32_t slot) {
        const DueTimer::TimePoint until = m_retiredUntil[static_cast<std::size_t>(slot)];
        if (until <= now)
            return true;
        if (!next || until < *next)
            next = until;
        return false;
    });
    if (next)
        m_retireTimer->CallAt(*next);
}

void SlotServer::SetClock(DueTimer::Clock clock)
{
    if (m_retireTimer)
        m_retireTimer->SetClock(std::move(clock));
}

void SlotServer::ClockMoved()
{
    if (m_retireTimer)
        m_retireTimer->ClockMoved();
}

int32_t SlotServer::CreateIn(const std::vector<std::string>& names, const std::string& name,
                             const void* header, int32_t headerLength)
{
    for (int32_t slot = 0; slot < PEL_MAX_PUBLISH_SLOTS; ++slot) {
        PublishSlot* entry = m_table.Slot(slot);
        std::lock_guard<std::mutex> guard(entry->slotLock);
        if (entry->session != nullptr)
            continue;
        std::unique_ptr<IPublishSession> session;
        if (m_kind == HLS) {
            session = std::make_unique<HlsSession>();
        } else {
            session = RtspSession::OnServer(m_server);
        }
        const PelPublishInfo info{0, headerLength, header, static_cast<int32_t>(name.size()),
                                  names.front().c_str()};
        const PelError init = session->Init(&info);
        if (init != PEL_OK)
            return init;
        m_names[static_cast<std::size_t>(slot)] = names;
        const PelError registered = RegisterNames(slot);
        if (registered != PEL_OK)
            return registered;
        session->SetIndex(slot);
        m_plays[static_cast<std::size_t>(slot)] = 0;
        if (m_kind == RTSP)
            session->SetMsgCallBack(&SlotServer::OnSessionMessage, this);
        std::lock_guard<std::mutex> sessionGuard(entry->sessionLock);
        entry->session = std::move(session);
        entry->state = PUBLISH_SLOT_STOPPED;
        return slot;
    }
    return PEL_ERR_NO_FREE_SLOT;
}

PelError SlotServer::SetParam(int32_t slot, const void* body, int32_t size)
{
    // The sessions know the HLS description as type 0 and the RTSP one as type 2.
    const int32_t type = m_kind == HLS ? 0 : 2;
    return InSlot(slot,
                  [&](PublishSlot& entry) { return entry.session->SetParam(type, body, size); });
}

PelError SlotServer::RegisterNames(int32_t slot)
{
    for (const std::string& each : m_names[static_cast<std::size_t>(slot)]) {
        const PelError registered = m_table.RegisterPublishName(each.c_str(), slot);
        if (registered != PEL_OK) {
            m_table.RemovePublishNames(slot);
            return registered;
        }
    }
    return PEL_OK;
}

void SlotServer::EndPlayers(int32_t slot, PublishSlot& entry)
{
    if (m_kind != RTSP)
        return;
    m_table.RemovePublishNames(slot);
    // Their TEARDOWN still reaches the session by its id while they leave; the export waits,
    // not a loop or work thread of the server.
    const auto deadline = std::chrono::steady_clock::now() + m_farewell.load();
    m_server.closeWhenWritten(
        static_cast<RtspSession&>(*entry.session).EndPlayers(deadline, &m_stopping));
}

PelError SlotServer::Move(int32_t slot, int state)
{
    return InSlot(slot, [this, slot, state](PublishSlot& entry) {
        if (entry.state == state)
            return PEL_OK;
        const bool start = state == PUBLISH_SLOT_STARTED;
        // A stopped RTSP point answered 404; started again it answers under its names.
        if (start && m_kind == RTSP &&
            m_table.LookupPublishName(m_names[static_cast<std::size_t>(slot)].front().c_str()) !=
                slot) {
            const PelError registered = RegisterNames(slot);
            if (registered != PEL_OK)
                return registered;
        }
        const PelError result = start ? entry.session->Start() : entry.session->Stop();
        if (result != PEL_OK)
            return result;
        entry.state = state;
        if (!start)
            EndPlayers(slot, entry);
        return PEL_OK;
    });
}

PelError SlotServer::StartPublish(int32_t slot)
{
    return Move(slot, PUBLISH_SLOT_STARTED);
}

PelError SlotServer::StopPublish(int32_t slot)
{
    return Move(slot, PUBLISH_SLOT_STOPPED);
}

PelError SlotServer::Input(int32_t slot, const uint8_t* data, int32_t length)
{
    return InSlot(slot, [&](PublishSlot& entry) {
        if (entry.state != PUBLISH_SLOT_STARTED)
            return PEL_ERR_WRONG_STATE;
        return entry.session->InputData(0, data, length);
    });
}

PelError SlotServer::Destroy(int32_t slot)
{
    return InSlot(slot, [&](PublishSlot& entry) {
        return m_kind == HLS ? Retire(slot, entry) : Free(slot, entry);
    });
}

PelError SlotServer::Retire(int32_t slot, PublishSlot& entry)
{
    // Its players read the ended playlist and fetch the segments it lists, as they would after
    // a stop; a playlist that vanished instead would end them with an error.
    if (entry.state == PUBLISH_SLOT_STARTED)
        entry.session->Stop();
    entry.state = PUBLISH_SLOT_STOPPED;
    const auto served = std::chrono::milliseconds(
        static_cast<HlsSession&>(*entry.session).ServedAfterEndMs());
    const DueTimer::TimePoint until = m_retireTimer->Now() + served;
    m_retired[static_cast<std::size_t>(slot)] = true;
    m_retiredUntil[static_cast<std::size_t>(slot)] = until;
    m_retireTimer->CallAt(until);
    return PEL_OK;
}

PelError SlotServer::Free(int32_t slot, PublishSlot& entry)
{
    m_table.RemovePublishNames(slot);
    // A started session stops before it goes: its transform's callbacks end first.
    if (entry.state == PUBLISH_SLOT_STARTED)
        entry.session->Stop();
    EndPlayers(slot, entry);
    std::unique_ptr<IPublishSession> doomed;
    std::lock_guard<std::mutex> sessionGuard(entry.sessionLock);
    doomed = std::move(entry.session);
    entry.state = PUBLISH_SLOT_STOPPED;
    m_retired[static_cast<std::size_t>(slot)] = false;
    return PEL_OK;
}

int SlotServer::OnSessionMessage(int32_t slot, const char* text, void* user)
{
    auto* self = static_cast<SlotServer*>(user);
    if (slot >= 0 && slot < PEL_MAX_PUBLISH_SLOTS && text != nullptr && strcmp(text, "PLAY") == 0)
        ++self->m_plays[static_cast<std::size_t>(slot)];
    return 0;
}

int SlotServer::PlayRequests(const std::string& name)
{
    const PelError slot = m_table.LookupPublishName((kRtspPrefixes[1] + name).c_str());
    return m_kind == RTSP && slot >= 0 ? m_plays[static_cast<std::size_t>(slot)].load() : 0;
}

}  // namespace ravhost
