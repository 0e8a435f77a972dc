// One running loop of a server: the epoll reactor with its connections (and, for the first
// loop, the listening socket) and their timer heap. The session table, the executors ("work" for
// the handlers, "act" for the completion handler) and the other loops are the group's.
// Everything here runs on the loop thread except pushResponse and the post calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "exec/RVH_SimpleTask.h"
#include "net/EpollReactor.h"
#include "net/PictureGate.h"
#include "net/RVH_HandlerFactory.h"
#include "net/RVH_IOChannelFactory.h"
#include "net/RVH_ServerSettings.h"
#include "net/RVH_Session.h"
#include "net/SessionTable.h"
#include "net/TimerHeap.h"
#include "util/RVH_Clock.h"

namespace pelliton {

class LoopGroup;

struct RVH_Piece {
    int length;  // 0 or less: the text up to its terminating zero
    const void* data;
};

class RVH_IocpMsgQueue {
public:
    // listenSocket: -1 for a loop that only serves the connections handed to it.
    RVH_IocpMsgQueue(LoopGroup& group, int index, const RVH_ServerSettings& settings,
                     int listenSocket, RVH_HandlerFactory& handlers, RVH_IOChannelFactory& channels,
                     RVH_ClockFn clock);
    // Deletes every connection still held (the group has stopped the executors).
    ~RVH_IocpMsgQueue();
    RVH_IocpMsgQueue(const RVH_IocpMsgQueue&) = delete;
    RVH_IocpMsgQueue& operator=(const RVH_IocpMsgQueue&) = delete;

    // False when the reactor could not be made or the listening socket not watched.
    bool isOpen() const { return m_open; }
    // Waits for readiness, a posted task or the earliest deadline, and handles what came.
    void dispatchStep();
    // Wakes the loop (shutdown, or a moved clock).
    void wake() { m_reactor.wake(); }

    // Shutdown, once the loop no longer runs: responses and messages still arriving are
    // dropped; then the completed messages are flushed and the posted tasks run.
    void beginStop() { m_stopping = true; }
    void flushCompleted() { FlushCompleted(); }
    void runPosted() { m_reactor.runPosted(); }

    // Any thread: hands a response to the loop for routing.
    void pushResponse(RVH_Response* response);
    // Any thread: queues the pieces to the connection; 0, or PEL_ERR_SYSTEM for a dead id.
    int postToSession(RVH_SessionId id, const RVH_Piece& first, const RVH_Piece& second);
    // Any thread: queues the pieces once, as one message shared by every connection of the list
    // (a dead id fails its copy when the loop routes it); `unit` says what they are to a
    // connection that falls behind.
    void postToSessions(const std::vector<RVH_SessionId>& ids, const RVH_Piece& first,
                        const RVH_Piece& second, const PictureGate::Unit& unit);
    // Any thread: closes each connection of the list once what was posted to it before is
    // written (a dead id is skipped).
    void closeWhenWritten(const std::vector<RVH_SessionId>& ids);

    // transmit: the connection's peer took `sent` more bytes.
    void finishSend(RVH_Session& session, int sent);

    // Any thread: how many of this loop's connections await the rest of a request.
    int waitingCount() const { return m_waiting.load(std::memory_order_relaxed); }

private:
    enum EndKind { END_CLOSE, END_ERROR, END_TIMEOUT };

    void OnEvent(uint64_t key, uint32_t events);
    void AcceptAll();
    // Makes the connection under the id taken for it by the accepting loop.
    void AcceptOne(int socket, RVH_SessionId id);
    void ResumeAccept();
    // This loop's connection with the id, or none.
    RVH_Session* Find(RVH_SessionId id) const { return m_table.find(id, m_index); }
    void RefuseWithoutSession(int socket);
    void ProcessReady();
    void ExpireDeadlines();
    int WaitMillis();

    bool Valid(const RVH_Session& session) const;
    int addRecv(RVH_Session& session);
    int addSend(RVH_Session& session);
    // The seconds an event may wait: a write the send timeout when that is shorter.
    int DeadlineSeconds(const RVH_IoEvent& event) const;
    // At its write deadline, whether the connection's write goes on, with a deadline again.
    bool WriteGoesOn(RVH_IoEvent& event);
    void ArmDeadline(RVH_IoEvent& event);
    // Arms the connection's request bound while it awaits a request, and drops it otherwise.
    void WatchRequest(RVH_Session& session);
    // Takes the event out of the heap when it is there.
    void ForgetEvent(RVH_IoEvent& event);
    // Whether the newcomer, its address holding `fromPeer` connections with it, may stay: within
    // the bounds, or once one of this loop's connections made room for it.
    bool HasRoom(const RVH_Session& newcomer, int fromPeer);
    // Closes one connection of this loop (of the newcomer's address only, when asked) to make
    // room for a new one: the one that has waited longest for its request, else the one that
    // plays nothing and has been idle longest past the idle bound; false when none may go.
    bool MakeRoom(const RVH_Session& newcomer, bool sameAddress);
    void ReadCompletion(RVH_Session& session);
    void WriteCompletion(RVH_Session& session);
    void DecodeAndDispatch(RVH_Session& session);
    void QueueWork(RVH_Session& session);
    void ErrorPath(RVH_Session& session, EndKind kind);
    void ClosePath(RVH_Session& session) { EndSession(session, END_CLOSE); }
    void EndSession(RVH_Session& session, EndKind kind);
    void DropOutputs(RVH_Session& session);
    // The connection is done with the message: it sent it, or dropped it.
    void HandBack(RVH_Session& session, RVH_Message* message, bool sent);
    // The loop's clock in milliseconds, for the connections' output.
    int64_t NowMillis() const;
    // Whether the replies waiting for the connection, or for all connections, are past their
    // bounds: its next requests wait.
    bool RepliesOverBound(const RVH_Session& session) const;
    // Whether queuing the reply would take the connection past its output bound.
    bool ReplyOverBound(const RVH_Session& session, const RVH_Message& reply) const;
    // Closes a connection that may not be sent what it is owed, once its running step ends.
    void CloseOverdue(RVH_Session& session);
    void FreeSession(RVH_Session* session);
    std::string Stats(const RVH_Session& session) const;

    void Route(RVH_Response* response);
    void RouteMessage(RVH_Message* message, RVH_SessionId from);
    // Queues a message that others send to the connection when it takes it (ConnectionOutput).
    bool TakesMedia(RVH_Session& target, RVH_Message* message);
    // Queues the message to one addressee of this loop, or fails it there.
    void Deliver(RVH_Message* message, RVH_SessionId id, RVH_SessionId from);
    void CloseWhenWritten(RVH_SessionId id);
    // CloseWhenWritten on the loop that owns the connection.
    void CloseOnOwner(RVH_SessionId id);
    void CompleteMessage(RVH_Message* message);
    // Queues the messages completed in this step on the "act" executor as one task.
    void FlushCompleted();

    using HandlerCall = int (RVH_Handler::*)(RVH_Request&, RVH_Response&);
    // Runs the start or work step: on the loop thread in this step when the handler never
    // blocks, else as a task on "work".
    void RunHandler(RVH_Session& session, HandlerCall call, RVH_TaskFn task);
    // Runs the steps queued for the loop thread, and those their routing queues meanwhile.
    void RunOnLoop();
    static RVH_Response* Answer(RVH_Session& session, HandlerCall call);
    static void HandlerTask(void* session, HandlerCall call);
    static void StartTask(void* session);
    static void WorkTask(void* session);
    static void EndTask(void* session);

    LoopGroup& m_group;
    int m_index;
    RVH_ServerSettings m_settings;
    int m_listenSocket;
    RVH_HandlerFactory& m_handlers;
    RVH_IOChannelFactory& m_channels;
    RVH_ClockFn m_clock;
    EpollReactor m_reactor;
    SessionTable& m_table;
    TimerHeap m_heap;
    std::unordered_set<RVH_Session*> m_sessions;  // live and closing, until freed
    std::vector<RVH_SessionId> m_ready;           // reads and writes to complete without waiting
    std::vector<std::pair<RVH_SessionId, HandlerCall>> m_onLoop;  // steps for the loop thread
    std::vector<RVH_Message*> m_completed;  // finished in this step, for the completion handler
    bool m_open = false;
    std::atomic<bool> m_acceptPaused{false};
    std::atomic<int> m_waiting{0};  // request bounds armed
    bool m_stopping = false;
};

}  // namespace pelliton
