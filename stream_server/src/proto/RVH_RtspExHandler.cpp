#include "proto/RVH_RtspExHandler.h"

#include <strings.h>

#include "proto/RtspSession.h"

namespace pelliton {

void RVH_RtspExHandler::SplitStreamPath(const std::string& path, std::string& stream, int& track)
{
    std::string rest = path;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos) {
        const std::size_t slash = rest.find('/', scheme + 3);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    while (!rest.empty() && rest.front() == '/')
        rest.erase(0, 1);
    while (!rest.empty() && rest.back() == '/')
        rest.pop_back();
    track = -1;
    const std::size_t last = rest.rfind('/');
    const std::string tail = last == std::string::npos ? rest : rest.substr(last + 1);
    if (tail.rfind("trackID=", 0) == 0) {
        track = std::atoi(tail.c_str() + 8);
        rest = last == std::string::npos ? std::string() : rest.substr(0, last);
    }
    stream = rest;
}

void RVH_RtspExHandler::handle(RtspExchange& exchange)
{
    const std::string& method = exchange.request.method();
    // Any request that names a session tells that its player is there (RFC 2326 12.37).
    const std::string sessionId = exchange.SessionId();
    if (!sessionId.empty())
        ForEachSession(
            [&](int32_t, RtspSession& session) { session.Touch(exchange.connection, sessionId); });
    const bool options = method == "OPTIONS";
    if (options)
        exchange.headers =
            "Public: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, "
            "GET_PARAMETER, SET_PARAMETER\r\n";
    if (method == "GET_PARAMETER" || method == "SET_PARAMETER") {
        // Keep-alives of clients (RFC 2326 10.8): answered, nothing changes; a session they
        // name must exist on this connection (RFC 2326 11.3.4).
        const std::string session = exchange.Header("Session");
        if (!session.empty() && SlotHolding(exchange.connection, exchange.SessionId()) < 0)
            exchange.status = 454;
        else if (!session.empty())
            exchange.headers = "Session: " + session + "\r\n";
        return;
    }
    if (method == "SETUP")
        exchange.connectionTracks = CountTracks(exchange.connection);
    SplitStreamPath(exchange.request.path(), exchange.streamPath, exchange.track);
    int slotIndex = FindSlot(exchange);
    // A player that got the BYE of a stopped point pauses and ends its session after the
    // point's names are gone: its session on this connection still takes both.
    if (slotIndex < 0 && (method == "PAUSE" || method == "TEARDOWN"))
        slotIndex = SlotHolding(exchange.connection, exchange.SessionId());
    PublishSlot* slot = slotIndex >= 0 ? m_table.Slot(slotIndex) : nullptr;
    if (slot == nullptr) {
        // OPTIONS needs no stream ("*" or a server URL); its stream's host hears of it when named.
        exchange.status = options ? 200 : 404;
        return;
    }
    std::lock_guard<std::mutex> guard(slot->sessionLock);
    auto* session = dynamic_cast<RtspSession*>(slot->session.get());
    if (session == nullptr)
        exchange.status = 404;
    else
        session->HandleRequest(exchange);
}

int RVH_RtspExHandler::FindSlot(const RtspExchange& exchange) const
{
    // A publish may be named by its whole URL or by its path, with or without the first "/".
    std::string url = exchange.request.path();
    if (exchange.track >= 0)
        url = url.substr(0, url.rfind("/trackID="));
    for (const std::string& name : {url, exchange.streamPath, "/" + exchange.streamPath}) {
        const PelError slot = m_table.LookupPublishName(name.c_str());
        if (slot >= 0)
            return slot;
    }
    return -1;
}

template <typename Visit>
void RVH_RtspExHandler::ForEachSession(Visit visit)
{
    for (int32_t index = 0; index < PEL_MAX_PUBLISH_SLOTS; ++index) {
        PublishSlot* slot = m_table.Slot(index);
        std::lock_guard<std::mutex> guard(slot->sessionLock);
        if (auto* session = dynamic_cast<RtspSession*>(slot->session.get()))
            visit(index, *session);
    }
}

void RVH_RtspExHandler::ConnectionClosed(RVH_SessionId connection)
{
    ForEachSession([&](int32_t, RtspSession& session) { session.DropConnection(connection); });
}

int RVH_RtspExHandler::CountTracks(RVH_SessionId connection)
{
    int tracks = 0;
    ForEachSession(
        [&](int32_t, RtspSession& session) { tracks += session.CountTracks(connection); });
    return tracks;
}

int RVH_RtspExHandler::SlotHolding(RVH_SessionId connection, const std::string& sessionId)
{
    int found = -1;
    ForEachSession([&](int32_t index, RtspSession& session) {
        if (found < 0 && session.HasSession(connection, sessionId))
            found = index;
    });
    return found;
}

}  // namespace pelliton
