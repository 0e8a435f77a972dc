// Routing of responses on the loop thread: each message goes to the output list of every
// addressee (through the addressee's own loop), and to the completion handler once all have sent
// it or failed.
#include <cstddef>
#include <cstring>

#include <sys/socket.h>

#include "Pelliton.h"
#include "net/LoopGroup.h"
#include "net/RVH_BytesMsgBlock.h"
#include "net/RVH_IocpMsgQueue.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
void LogId(int level, const char* format, RVH_SessionId id)
{
    RVH_Log(level, format, RVH_SessionKey(id), RVH_SessionSequence(id));
}
}  // namespace

void RVH_IocpMsgQueue::pushResponse(RVH_Response* response)
{
    m_reactor.post([this, response] { Route(response); });
}

namespace {
int PieceLength(const RVH_Piece& piece)
{
    if (piece.data == nullptr)
        return 0;
    return piece.length > 0 ? piece.length
                            : static_cast<int>(std::strlen(static_cast<const char*>(piece.data)));
}

// The pieces become the message's body, allocated at their exact size: a picture's run of
// media waits at what it weighs for every connection that has not sent it.
void AddPieces(RVH_Message& message, const RVH_Piece& first, const RVH_Piece& second)
{
    const int lengths[2] = {PieceLength(first), PieceLength(second)};
    if (lengths[0] + lengths[1] <= 0)
        return;
    auto* block = new RVH_BytesMsgBlock(static_cast<std::size_t>(lengths[0] + lengths[1]));
    const RVH_Piece* pieces[2] = {&first, &second};
    for (int index = 0; index < 2; ++index) {
        if (lengths[index] > 0)
            block->Add(pieces[index]->data, static_cast<std::size_t>(lengths[index]));
    }
    message.addBlock(block);
}
}  // namespace

int RVH_IocpMsgQueue::postToSession(RVH_SessionId id, const RVH_Piece& first,
                                    const RVH_Piece& second)
{
    if (m_table.ownerOf(id) != m_index)
        return PEL_ERR_SYSTEM;
    auto* response = new RVH_Response(id);
    AddPieces(*response->getMessage(), first, second);
    // Only the loop thread touches the connection: it validates the id again when routing.
    pushResponse(response);
    return PEL_OK;
}

void RVH_IocpMsgQueue::postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                                      const RVH_Piece& second, const PictureGate::Unit& unit)
{
    if (ids.empty())
        return;
    auto* message = new RVH_Message();
    AddPieces(*message, first, second);
    message->media = unit;
    for (RVH_SessionId id : ids)
        message->addTo(id);
    m_reactor.post([this, message] {
        if (m_stopping)
            delete message;
        else
            RouteMessage(message, 0);
    });
}

void RVH_IocpMsgQueue::closeWhenWritten(const std::vector<RVH_SessionId>& ids)
{
    if (ids.empty())
        return;
    // Through this loop, as postToSessions goes: what was posted before reaches each owner first.
    m_reactor.post([this, ids] {
        if (m_stopping)
            return;
        for (RVH_SessionId id : ids)
            CloseOnOwner(id);
    });
}

void RVH_IocpMsgQueue::finishSend(RVH_Session& session, int sent)
{
    session.m_output.Advance(sent, NowMillis(), [this, &session](RVH_Message*& message) {
        HandBack(session, message, true);
    });
}

void RVH_IocpMsgQueue::Route(RVH_Response* response)
{
    if (m_stopping) {
        delete response;
        return;
    }
    const RVH_SessionId from = response->fromId();
    RVH_Session* session = Find(from);
    if (session != nullptr) {
        if (response->fromTask)
            session->m_running = false;
        if (response->closeAfter && session->m_status == RVH_STATUS_NORMAL)
            session->m_status = RVH_STATUS_EXIT_AFTER_RESPONSE;
        if (session->m_status == RVH_STATUS_EXIT_AFTER_RESPONSE) {
            session->m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
        } else if (session->m_status == RVH_STATUS_NORMAL) {
            addRecv(*session);
            if (!session->m_running)
                DecodeAndDispatch(*session);
        }
    } else {
        LogId(RVH_LOG_WARNING, "session(%d.%d) invalid, unknown FROM", from);
    }

    while (RVH_Message* message = response->takeMessage())
        RouteMessage(message, from);

    session = Find(from);
    // A connection that owes past its bounds goes without what it owes.
    if (session != nullptr && (session->m_output.Empty() || session->m_output.Overdue()) &&
        session->m_status == RVH_STATUS_EXIT_WHEN_WRITTEN) {
        if (!session->m_running)
            ClosePath(*session);
        else
            LogId(RVH_LOG_NOTICE, "session(%d.%d) busy, terminate session later", from);
    }

    for (RVH_SessionId id : response->closeList())
        CloseOnOwner(id);
    delete response;
}

void RVH_IocpMsgQueue::CloseOnOwner(RVH_SessionId id)
{
    RVH_IocpMsgQueue* owner = m_group.ownerOf(id);
    if (owner != nullptr && owner != this)
        owner->m_reactor.post([owner, id] { owner->CloseWhenWritten(id); });
    else
        CloseWhenWritten(id);
}

void RVH_IocpMsgQueue::CloseWhenWritten(RVH_SessionId id)
{
    if (m_stopping)
        return;
    RVH_Session* target = Find(id);
    if (target == nullptr) {
        LogId(RVH_LOG_WARNING, "session(%d.%d) invalid, unknown CLOSE", id);
        return;
    }
    target->m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
    addSend(*target);
}

void RVH_IocpMsgQueue::RouteMessage(RVH_Message* message, RVH_SessionId from)
{
    message->replyOf = from;
    // A copy: once an addressee of another loop has the message, that loop marks it meanwhile.
    const std::vector<RVH_SessionId> to = message->toList();
    if (to.empty()) {
        CompleteMessage(message);
        return;
    }
    for (auto it = to.rbegin(); it != to.rend(); ++it) {
        const RVH_SessionId id = *it;
        RVH_IocpMsgQueue* owner = m_group.ownerOf(id);
        if (owner != nullptr && owner != this)
            owner->m_reactor.post(
                [owner, message, id, from] { owner->Deliver(message, id, from); });
        else
            Deliver(message, id, from);
    }
}

bool RVH_IocpMsgQueue::TakesMedia(RVH_Session& target, RVH_Message* message)
{
    // Left to itself the kernel grows the send buffer of a player that does not read to
    // megabytes, out of the reach of the connection's output rule.
    if (!target.m_mediaSendBuffer && m_settings.mediaSendBuffer > 0) {
        target.m_mediaSendBuffer = true;
        setsockopt(target.m_socket, SOL_SOCKET, SO_SNDBUF, &m_settings.mediaSendBuffer,
                   sizeof m_settings.mediaSendBuffer);
    }
    return target.m_output.Offer(
        message, message->size(), message->cost(), message->media, message->charge, NowMillis(),
        [this, &target](RVH_Message*& dropped) { HandBack(target, dropped, false); });
}

void RVH_IocpMsgQueue::Deliver(RVH_Message* message, RVH_SessionId id, RVH_SessionId from)
{
    const bool empty = message->size() <= 0;
    RVH_Session* target = empty || m_stopping ? nullptr : Find(id);
    if (target == nullptr) {
        if (!empty && !m_stopping)
            LogId(RVH_LOG_WARNING, "session(%d.%d) invalid, unknown TO", id);
    } else if (id == from && ReplyOverBound(*target, *message)) {
        // A reply counts at what it holds in memory, as everything else sent to a connection:
        // one that would hold more than the bounds allow is not kept for a peer that may never
        // read it.
        LogId(RVH_LOG_WARNING, "session(%d.%d) reply passes its output bound, closed", id);
        CloseOverdue(*target);
    } else if (id != from && target->m_status == RVH_STATUS_EXIT_WHEN_WRITTEN) {
        LogId(RVH_LOG_WARNING, "session(%d.%d) would exit, invalid TO", id);
    } else {
        const bool taken =
            id != from ? TakesMedia(*target, message)
                       : target->m_output.Push(message, message->size(), message->cost(),
                                               OutputRole::REPLY, message->charge, NowMillis());
        if (taken) {
            // A connection that dies here hands the message back with the rest of its output.
            addSend(*target);
            return;
        }
        // What always goes is never dropped: the connection that owes too much of it goes.
        if (target->m_output.Overdue())
            CloseOverdue(*target);
    }
    if (message->markFailed(id))
        CompleteMessage(message);
}

}  // namespace pelliton
