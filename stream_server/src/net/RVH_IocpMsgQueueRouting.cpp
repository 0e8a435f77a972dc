// Routing of responses on the loop thread: each message goes to the output list of every
// addressee (through the addressee's own loop), and to the completion handler once all have sent
// it or failed.
#include <cstring>

#include <sys/socket.h>

#include "Pelliton.h"
#include "net/LoopGroup.h"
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
// Appends the pieces to a message's header text; a piece that cannot be appended (no memory) is
// left out.
void AddPieces(RVH_Message& message, const RVH_Piece& first, const RVH_Piece& second)
{
    for (const RVH_Piece* piece : {&first, &second}) {
        if (piece->data == nullptr)
            continue;
        const int length =
            piece->length > 0
                ? piece->length
                : static_cast<int>(std::strlen(static_cast<const char*>(piece->data)));
        message.header().add(piece->data, length);
    }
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

void RVH_IocpMsgQueue::finishSend(RVH_Session& session, RVH_Message* message)
{
    CountOutput(session, *message, -1);
    if (message->markSent(session.m_id))
        CompleteMessage(message);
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
    if (session != nullptr && session->m_outputs.count() == 0 &&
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

bool RVH_IocpMsgQueue::TakesMedia(RVH_Session& target, const RVH_Message& message, bool& charged)
{
    // A connection that does not read what others send it as fast as they send loses whole
    // pictures before its queue grows without bound, and plays on from a key picture once it
    // reads again; the others are not held up by it. Only a write that waits past the timeout
    // ends it. What all connections of the listener hold together is bounded too: once that
    // account is pressed, a connection past its share gives back what it holds, so that the
    // others still find room, and takes no more than its share.
    if (!target.m_mediaSendBuffer && m_settings.mediaSendBuffer > 0) {
        target.m_mediaSendBuffer = true;
        setsockopt(target.m_socket, SOL_SOCKET, SO_SNDBUF, &m_settings.mediaSendBuffer,
                   sizeof m_settings.mediaSendBuffer);
    }
    OutputBudget& outputs = m_group.outputs();
    const int64_t cost = message.cost();
    const bool media = message.media.kind != PictureGate::NOT_MEDIA;
    if (media && outputs.OverShare(target.m_queuedBytes) && !ShedOutputs(target))
        return false;
    const bool room =
        (m_settings.outputLimit <= 0 || target.m_queuedBytes + cost <= m_settings.outputLimit) &&
        outputs.Admit(target.m_queuedBytes, cost);
    // The rest of a picture it took follows room or not, or the picture would leave cut: past the
    // listener's bound the connection first gives back its queued pictures, that one among them
    // unless it has begun to leave.
    if (!room && message.media.continues && target.m_gate.TakingPicture() && outputs.Bound() > 0 &&
        outputs.Held() + cost > outputs.Bound() && !ShedOutputs(target))
        return false;
    const bool waiting = target.m_gate.WaitingForKey();
    const int lost = target.m_gate.Lost();
    const bool taken = target.m_gate.Take(message.media, room);
    charged = room && taken;
    if (room && !taken)
        outputs.Release(cost);
    if (!waiting && target.m_gate.WaitingForKey())
        LogId(RVH_LOG_WARNING, "session(%d.%d) falls behind its output, loses pictures",
              target.m_id);
    else if (waiting && !target.m_gate.WaitingForKey())
        RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) lost %d pictures, plays on from a key picture",
                RVH_SessionKey(target.m_id), RVH_SessionSequence(target.m_id), lost);
    return taken;
}

bool RVH_IocpMsgQueue::ShedOutputs(RVH_Session& session)
{
    const int64_t before = session.m_queuedBytes;
    int pictures = 0;
    // Whether the picture of the parts that follow stays: one begun before the queue has left.
    bool keepingPicture = true;
    for (int i = 0; i < session.m_outputs.count();) {
        RVH_Message* message = session.m_outputs.getItem(i);
        const PictureGate::Unit& unit = message->media;
        // A message begun on the wire goes out whole; replies and what is no media always stay.
        bool drop = false;
        if (i == 0 && session.m_writeOffset > 0)
            drop = false;
        else if (unit.continues)
            drop = !keepingPicture;
        else if (message->replyOf != session.m_id && unit.kind != PictureGate::NOT_MEDIA)
            drop = true;
        if (unit.kind == PictureGate::PICTURE && !unit.continues) {
            keepingPicture = !drop;
            pictures += drop ? 1 : 0;
        }
        if (!drop) {
            ++i;
            continue;
        }
        session.m_outputs.takeItem(i);
        CountOutput(session, *message, -1);
        if (message->markFailed(session.m_id))
            CompleteMessage(message);
    }
    const int key = RVH_SessionKey(session.m_id);
    const int sequence = RVH_SessionSequence(session.m_id);
    if (session.m_queuedBytes < before) {
        session.m_gate.Shed(pictures, keepingPicture);
        RVH_Log(RVH_LOG_WARNING,
                "session(%d.%d) held %lld bytes, past its share of the listener's output, drops %d "
                "queued pictures and plays on from a key picture",
                key, sequence, static_cast<long long>(before), pictures);
        return true;
    }
    // What it holds has begun to leave and never ends: only closing it gives that back.
    RVH_Log(RVH_LOG_WARNING,
            "session(%d.%d) holds %lld bytes, past its share of the listener's output, and reads "
            "none of it, closed",
            key, sequence, static_cast<long long>(before));
    DropOutputs(session);
    session.m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
    if (!session.m_running)
        ClosePath(session);
    return false;
}

void RVH_IocpMsgQueue::Deliver(RVH_Message* message, RVH_SessionId id, RVH_SessionId from)
{
    const bool empty = message->size() <= 0;
    RVH_Session* target = empty || m_stopping ? nullptr : Find(id);
    bool last;
    bool charged = false;
    if (empty || m_stopping) {
        last = message->markFailed(id);
    } else if (target == nullptr) {
        last = message->markFailed(id);
        LogId(RVH_LOG_WARNING, "session(%d.%d) invalid, unknown TO", id);
    } else if (id == from && ReplyOverBound(*target, *message)) {
        // A reply counts at what it holds in memory, as everything else sent to a connection:
        // one that would hold more than the bounds allow is not kept for a peer that may never
        // read it.
        last = message->markFailed(id);
        LogId(RVH_LOG_WARNING, "session(%d.%d) reply passes its output bound, closed", id);
        target->m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
        if (!target->m_running)
            ErrorPath(*target, END_ERROR);
    } else if (id != from && target->m_status != RVH_STATUS_EXIT_WHEN_WRITTEN &&
               !TakesMedia(*target, *message, charged)) {
        last = message->markFailed(id);
    } else if (id == from || target->m_status != RVH_STATUS_EXIT_WHEN_WRITTEN) {
        // A connection that dies while taking the message fails it instead of holding it.
        const bool failed = addSend(*target) == 0 || target->m_outputs.append(message) != 0;
        if (!failed)
            CountOutput(*target, *message, 1, charged);
        else if (charged)
            m_group.outputs().Release(message->cost());
        last = failed && message->markFailed(id);
    } else {
        last = message->markFailed(id);
        LogId(RVH_LOG_WARNING, "session(%d.%d) would exit, invalid TO", id);
    }
    if (last)
        CompleteMessage(message);
}

}  // namespace pelliton
