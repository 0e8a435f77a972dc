/*
 * Runs the connections of one event loop: it accepts sockets, reads and decodes requests, has
 * handlers answer them on this thread or a work thread, and writes the queued output. Each
 * dispatchStep takes epoll reports, runs handlers, serves connections still known to be ready,
 * expires deadlines and hands finished messages on. m_running marks a connection whose handler
 * call is under way, and holds back a second one. EndSession gives up the connection's id, EndTask
 * closes it on a work thread and FreeSession deletes it back on the loop, so code must look a
 * connection up again after a call that may end it.
 */
#include "net/RVH_IocpMsgQueue.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Pelliton.h"
#include "net/KernelSendQueue.h"
#include "net/LoopGroup.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
// Tells the listening socket's reports from those of connections, which carry their session id as
// the key.
constexpr uint64_t kListenKey = 1;
// Edge-triggered: a state is reported when it changes, not while it lasts. m_readReady and
// m_writeReady therefore remember a report until the socket is found drained or full.
constexpr uint32_t kSessionEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
// Hang-ups and errors count as readable and as writable, so whichever operation is armed runs and
// meets the failure itself.
constexpr uint32_t kReadable = EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR;
constexpr uint32_t kWritable = EPOLLOUT | EPOLLHUP | EPOLLERR;
// What a connection may have read ahead of the request being handled: past it, the requests that
// follow are read once that one is answered, so a peer that pipelines requests is read only as
// fast as they are answered.
constexpr int kReadAhead = 64 * 1024;

bool ReadAheadFull(const RVH_Session& session)
{
    return session.m_running && session.m_input.length() >= kReadAhead;
}

// Hands the messages finished in one loop step to the completion handler, in order; messages
// still queued when the executor shuts down are freed with the task.
class CompletionTask : public RVH_Task {
public:
    CompletionTask(RVH_CompletionHandler& handler, std::vector<RVH_Message*> messages)
        : m_handler(handler), m_messages(std::move(messages))
    {
    }
    ~CompletionTask() override
    {
        for (RVH_Message* message : m_messages)
            delete message;
    }
    void run() override
    {
        std::vector<RVH_Message*> messages;
        // The messages leave the member before the handler gets them, because the handler owns
        // them from then on and the destructor would otherwise free them a second time.
        messages.swap(m_messages);
        for (RVH_Message* message : messages)
            m_handler.completionMessage(message);
        delete this;
    }

private:
    RVH_CompletionHandler& m_handler;
    std::vector<RVH_Message*> m_messages;
};

bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS;
}

void Address(const sockaddr_in& address, char* text, size_t size)
{
    if (inet_ntop(AF_INET, &address.sin_addr, text, static_cast<socklen_t>(size)) == nullptr)
        text[0] = '\0';
}
}  // namespace

RVH_IocpMsgQueue::RVH_IocpMsgQueue(LoopGroup& group, int index, const RVH_ServerSettings& settings,
                                   int listenSocket, RVH_HandlerFactory& handlers,
                                   RVH_IOChannelFactory& channels, RVH_ClockFn clock)
    : m_group(group),
      m_index(index),
      m_settings(settings),
      m_listenSocket(listenSocket),
      m_handlers(handlers),
      m_channels(channels),
      m_clock(std::move(clock)),
      m_table(group.table())
{
    if (!m_reactor.isOpen()) {
        RVH_Log(RVH_LOG_ERROR, "epoll_create1 failed, errno %d", errno);
        return;
    }
    if (m_listenSocket >= 0 && m_reactor.add(m_listenSocket, EPOLLIN, kListenKey) != 0) {
        RVH_Log(RVH_LOG_ERROR, "epoll_ctl(listen) fail, errno %d", errno);
        return;
    }
    // Reached only when the reactor works and the listening socket, if this loop has one, is
    // watched. A loop given a negative socket opens without accepting.
    m_open = true;
}

RVH_IocpMsgQueue::~RVH_IocpMsgQueue()
{
    // Connections whose last task never ran still owe their handler its close.
    for (RVH_Session* session : m_sessions) {
        if (!session->m_handlerClosed)
            session->m_handler->close();
        delete session;
    }
}

// Milliseconds the next wait may block: 0 while work is queued on the loop, -1 (no limit) when no
// deadline is armed, otherwise the time to the earliest deadline, cut to what an int holds.
int RVH_IocpMsgQueue::WaitMillis()
{
    if (!m_ready.empty() || !m_onLoop.empty())
        return 0;
    const RVH_IoEvent* first = m_heap.top();
    if (first == nullptr)
        return -1;
    const int64_t ms = RVH_MillisUntil(m_clock(), first->deadline);
    return ms > INT_MAX ? INT_MAX : static_cast<int>(ms);
}

void RVH_IocpMsgQueue::dispatchStep()
{
    m_reactor.waitOnce(WaitMillis(),
                       [this](uint64_t key, uint32_t events) { OnEvent(key, events); });
    // Runs the starts and requests that the reports above queued, before the ready connections get
    // their turn.
    RunOnLoop();
    ProcessReady();
    // The reads and writes just done may have decoded further requests; they are answered in this
    // step too. Deadlines come after all of this, so a connection that made progress in this step
    // is judged by its new deadline. Finished messages go last, as one batch.
    RunOnLoop();
    ExpireDeadlines();
    FlushCompleted();
}

void RVH_IocpMsgQueue::OnEvent(uint64_t key, uint32_t events)
{
    if (key == kListenKey) {
        AcceptAll();
        return;
    }
    const RVH_SessionId id = static_cast<RVH_SessionId>(key);
    RVH_Session* session = Find(id);
    // A report for a key that was given back meanwhile is ignored.
    if (session == nullptr)
        return;
    if (events & kReadable) {
        session->m_readReady = true;
        if (events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))
            session->m_peerClosed = true;
        if (session->m_reading)
            ReadCompletion(*session);
    }
    // The read may have ended the connection and given its id back, so the pointer from before
    // cannot be relied on.
    session = Find(id);
    if (session != nullptr && (events & kWritable)) {
        session->m_writeReady = true;
        if (session->m_writing)
            WriteCompletion(*session);
    }
}

void RVH_IocpMsgQueue::ProcessReady()
{
    std::vector<RVH_SessionId> ready;
    // Completions put connections back on m_ready when there is more to do. Those wait for the
    // next step, so one busy connection cannot keep the others from their turn.
    ready.swap(m_ready);
    // Writes first: a reply queued before the peer's end of stream still leaves.
    for (RVH_SessionId id : ready) {
        RVH_Session* session = Find(id);
        if (session != nullptr && session->m_writing && session->m_writeReady)
            WriteCompletion(*session);
        session = Find(id);
        if (session != nullptr && session->m_reading && session->m_readReady)
            ReadCompletion(*session);
    }
}

void RVH_IocpMsgQueue::ExpireDeadlines()
{
    const RVH_TimeVal now = m_clock();
    while (RVH_IoEvent* event = m_heap.top()) {
        if (now < event->deadline)
            break;
        // The event leaves the heap before anything else happens, which lets WriteGoesOn push it
        // again and makes the loop move on to the next deadline.
        ForgetEvent(*event);
        if (event->type == RVH_EVENT_WRITE && WriteGoesOn(*event))
            continue;
        // A connection whose task is running keeps going without a deadline on that event.
        if (!event->session->m_running)
            ErrorPath(*event->session, END_TIMEOUT);
    }
}

void RVH_IocpMsgQueue::AcceptAll()
{
    for (;;) {
        const int socket = accept4(m_listenSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket >= 0) {
            // Keys are taken here, in the order the connections came.
            const uint16_t key = m_table.takeKey();
            // Key 0 means the table has no free key, so there is no id to give a session.
            if (key == 0) {
                RefuseWithoutSession(socket);
                continue;
            }
            const RVH_SessionId id = RVH_MakeSessionId(key, m_table.generation(key));
            // The connection counts once its loop has stored it.
            RVH_IocpMsgQueue& target = m_table.liveCount() >= m_settings.maxConnections
                                           ? m_group.loopToMakeRoom()
                                           : m_group.nextLoop();
            // A connection is set up on the thread of the loop that will own it. The id travels
            // with the socket, and AcceptOne must either store it or give it back.
            if (&target == this)
                AcceptOne(socket, id);
            else
                target.m_reactor.post([&target, socket, id] { target.AcceptOne(socket, id); });
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        RVH_Log(RVH_LOG_ERROR, "accept(%d) fail, errno %d", m_listenSocket, errno);
        // Out of descriptors or memory: stop watching the listening socket until a connection
        // is freed, so the loop does not spin on a backlog it cannot take.
        if (m_reactor.modify(m_listenSocket, 0, kListenKey) == 0)
            m_acceptPaused = true;
        return;
    }
}

void RVH_IocpMsgQueue::RefuseWithoutSession(int socket)
{
    RVH_Log(RVH_LOG_WARNING, "System busy, session table full, session.count %d",
            m_table.liveCount());
    // One attempt that does not block: a peer that cannot take the text at once must not hold up
    // accepting.
    std::string text = m_settings.busyText + "\r\n";
    [[maybe_unused]] ssize_t sent =
        send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    close(socket);
}

// Watches the listening socket again after a pause and takes the waiting connections at once. If
// descriptors are still short, AcceptAll pauses again.
void RVH_IocpMsgQueue::ResumeAccept()
{
    if (m_acceptPaused && !m_stopping &&
        m_reactor.modify(m_listenSocket, EPOLLIN, kListenKey) == 0) {
        m_acceptPaused = false;
        AcceptAll();
    }
}

void RVH_IocpMsgQueue::AcceptOne(int socket, RVH_SessionId id)
{
    // The socket may have been posted by the accepting loop before this one began to stop, so both
    // the id and the descriptor are returned here.
    if (m_stopping) {
        m_table.giveBack(id);
        close(socket);
        return;
    }
    const int key = RVH_SessionKey(id);
    auto* session = new RVH_Session(id, socket, this);
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
        Address(peer, session->m_request.clientIp, sizeof session->m_request.clientIp);
        session->m_peerAddress = peer.sin_addr.s_addr;
        session->m_request.clientPort = ntohs(peer.sin_port);
    }
    sockaddr_in local{};
    length = sizeof local;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) == 0)
        Address(local, session->m_request.serverIp, sizeof session->m_request.serverIp);
    char name[48];
    std::snprintf(name, sizeof name, "session(%d.%d)", key, RVH_SessionSequence(id));
    session->m_output.Attach(m_group.outputs(), &m_group.replies(), name);
    session->m_handler.reset(m_handlers.createHandler());
    session->m_channel.reset(m_channels.createChannel());
    // The channel is ready before any task runs: a refused connection still gets its busy reply.
    if (session->m_channel->init(socket) != 0) {
        RVH_Log(RVH_LOG_ERROR, "channel init(%d) fail", key);
        m_table.giveBack(id);
        delete session;
        return;
    }
    // Reports for this id are handled by this same thread in a later wait, so the table can learn
    // of the session just below.
    if (m_reactor.add(socket, kSessionEvents, id) != 0) {
        RVH_Log(RVH_LOG_ERROR, "epoll_ctl fail, errno %d", errno);
        m_table.giveBack(id);
        delete session;
        return;
    }
    // Up to here a failure only has to give back the id and delete the session. From here on the
    // table, m_sessions and the address count know the connection, and EndSession has to undo all
    // of that.
    m_table.store(id, session, m_index);
    m_sessions.insert(session);
    session->m_peerCounted = true;
    const int fromPeer = m_group.peers().add(session->m_peerAddress);
    session->m_lastRequestMillis = NowMillis();

    const bool room = HasRoom(*session, fromPeer);
    const int queued = m_group.queuedRequests().load(std::memory_order_relaxed);
    // Room for the connection is not enough: when too many requests already wait for a work
    // thread, the newcomer is refused as well.
    if (room && queued < m_settings.requestQueueLimit) {
        WatchRequest(*session);
        session->m_running = true;
        RunHandler(*session, &RVH_Handler::start, &StartTask);
        return;
    }
    RVH_Log(RVH_LOG_WARNING, "System busy, session.count %d [%d], queue.length %d [%d]",
            m_table.liveCount(), m_settings.maxConnections, queued, m_settings.requestQueueLimit);
    const RVH_Handler& handler = *session->m_handler;
    if (handler.answersBusyRequest() && handler.startsOnLoop()) {
        // Its first request is read and answered, as the request's own reply (RTSP's CSeq).
        session->m_refused = true;
        WatchRequest(*session);
        session->m_running = true;
        RunHandler(*session, &RVH_Handler::start, &StartTask);
        return;
    }
    auto* busy = new RVH_Message();
    busy->header().append(m_settings.busyText.c_str());
    busy->header().append("\r\n");
    // The connection must be an addressee of the message, since HandBack marks it sent or failed
    // under this id.
    busy->addTo(id);
    session->m_output.Push(busy, busy->size(), busy->cost(), OutputRole::CONTROL, busy->charge,
                           NowMillis());
    // With this status the connection reads no requests, and WriteCompletion closes it once the
    // output is empty.
    session->m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
    addSend(*session);
}

bool RVH_IocpMsgQueue::HasRoom(const RVH_Session& newcomer, int fromPeer)
{
    // Another loop may take a connection at the same moment: the one closed here makes room for
    // this one whatever the counts read afterwards.
    const int perAddress = m_settings.maxConnectionsPerAddress;
    if (perAddress > 0 && fromPeer > perAddress)
        return MakeRoom(newcomer, true);
    // The newcomer is already stored and counted, so a count equal to the bound fits: with a bound
    // of 100 the 100th connection passes and the 101st needs another one closed.
    return m_table.liveCount() <= m_settings.maxConnections || MakeRoom(newcomer, false);
}

// Whether the session still owns its id. EndSession gives the id back but the object lives until
// FreeSession, so this may be asked within the same step after a call that may have ended it.
bool RVH_IocpMsgQueue::Valid(const RVH_Session& session) const
{
    return Find(session.m_id) == &session;
}

// The send timeout applies to writes only, and only when it is the shorter one. With a timeout of
// 30 and a send timeout of 10, reads get 30 and writes 10; with a send timeout of 60 both get 30.
// With no general timeout, writes still get 10 and reads no deadline.
int RVH_IocpMsgQueue::DeadlineSeconds(const RVH_IoEvent& event) const
{
    const int send = m_settings.sendTimeout;
    if (event.type == RVH_EVENT_WRITE && send > 0 &&
        (m_settings.timeout <= 0 || send < m_settings.timeout))
        return send;
    return m_settings.timeout;
}

void RVH_IocpMsgQueue::ArmDeadline(RVH_IoEvent& event)
{
    const int seconds = DeadlineSeconds(event);
    if (seconds <= 0)
        return;
    // A write's deadline comes first at half its time, when the kernel's queue for the peer is
    // looked at (see WriteGoesOn).
    const bool write = event.type == RVH_EVENT_WRITE;
    if (write)
        event.session->m_kernelSampled = false;
    event.deadline = RVH_AddSeconds(m_clock(), write ? seconds / 2 : seconds);
    m_heap.push(&event);
}

bool RVH_IocpMsgQueue::WriteGoesOn(RVH_IoEvent& event)
{
    // What the kernel holds for the peer once the bytes in flight when the write began have
    // settled; a peer that takes from it in the second half reads, however slowly the server's
    // own writes go, and its write gets another deadline.
    RVH_Session& session = *event.session;
    const int64_t unsent = KernelUnsentBytes(session.m_socket);
    if (!session.m_kernelSampled) {
        session.m_kernelSampled = true;
        session.m_kernelUnsent = unsent;
        const int seconds = DeadlineSeconds(event);
        // The second part takes the rest of an odd number: 15 seconds are split into 7 until the
        // sample and 8 after it.
        event.deadline = RVH_AddSeconds(m_clock(), seconds - seconds / 2);
        m_heap.push(&event);
        return true;
    }
    if (!PeerTookFromKernel(session.m_kernelUnsent, unsent))
        return false;
    // Starts over with both halves, and ArmDeadline clears the sample so that the next round takes
    // a fresh one.
    ArmDeadline(event);
    return true;
}

void RVH_IocpMsgQueue::WatchRequest(RVH_Session& session)
{
    // A connection waits for a request when it never had one, when unread bytes are left, or when
    // the decoder is in the middle of a message. One that is quiet between whole requests is not
    // held to the request timeout.
    const bool waiting = !session.m_hadRequest || session.m_input.length() > 0 ||
                         session.m_request.decoder->midMessage();
    if (!waiting) {
        ForgetEvent(session.m_requestEvent);
        return;
    }
    // Bytes that trickle in do not move the bound: only a whole request ends it.
    if (session.m_requestEvent.heapIndex >= 0 || m_settings.requestTimeout <= 0)
        return;
    session.m_requestEvent.deadline = RVH_AddSeconds(m_clock(), m_settings.requestTimeout);
    m_heap.push(&session.m_requestEvent);
    ++m_waiting;
}

// Takes an event out of the heap, if it is there, and keeps m_waiting equal to the number of armed
// request deadlines. Request events must be removed through here, not straight from the heap, or
// that count drifts.
void RVH_IocpMsgQueue::ForgetEvent(RVH_IoEvent& event)
{
    if (event.heapIndex < 0)
        return;
    m_heap.remove(&event);
    if (event.type == RVH_EVENT_REQUEST)
        --m_waiting;
}

// Closes one of this loop's connections in favour of the newcomer and tells whether it found one.
// Connections with a handler at work or output still queued are passed over.
bool RVH_IocpMsgQueue::MakeRoom(const RVH_Session& newcomer, bool sameAddress)
{
    const int64_t now = NowMillis();
    // The setting is in seconds and the clock in milliseconds: 30 gives 30000.
    const int64_t idleBound = static_cast<int64_t>(m_settings.idleSlotSeconds) * 1000;
    RVH_Session* waiting = nullptr;
    RVH_Session* idle = nullptr;
    for (RVH_Session* session : m_sessions) {
        // A start still queued for this loop is skipped once its connection is gone.
        const bool busy = session->m_running && !session->m_startOnLoop;
        if (session == &newcomer || busy || !session->m_output.Empty() || !Valid(*session) ||
            (sameAddress && session->m_peerAddress != newcomer.m_peerAddress))
            continue;
        if (session->m_requestEvent.heapIndex >= 0) {
            if (waiting == nullptr ||
                session->m_requestEvent.deadline < waiting->m_requestEvent.deadline)
                waiting = session;
        } else if (m_settings.idleSlotSeconds > 0 && !session->m_handler->holdsSlot() &&
                   now - session->m_lastRequestMillis >= idleBound &&
                   (idle == nullptr || session->m_lastRequestMillis < idle->m_lastRequestMillis)) {
            idle = session;
        }
    }
    // A connection that still owes its request goes first, the one with the earliest deadline;
    // only without such a one does the longest idle go, if it holds no stream.
    RVH_Session* closed = waiting != nullptr ? waiting : idle;
    if (closed == nullptr)
        return false;
    RVH_Log(RVH_LOG_WARNING, "session(%d.%d) %s, closed for a new one, %s",
            RVH_SessionKey(closed->m_id), RVH_SessionSequence(closed->m_id),
            closed == waiting ? "still waits for its request" : "idle and plays nothing",
            Stats(*closed).c_str());
    // Gives the id and the address count back at once, though the object itself is deleted later,
    // so m_sessions is unchanged for now.
    EndSession(*closed, END_TIMEOUT);
    return true;
}

// Arms the next read unless one is armed, the connection is closing, or a bound holds reading
// back. It does not read itself.
int RVH_IocpMsgQueue::addRecv(RVH_Session& session)
{
    if (session.m_reading || session.m_status != RVH_STATUS_NORMAL)
        return 1;
    if (RepliesOverBound(session)) {
        session.m_readPaused = true;
        return 1;
    }
    // The end of the request being handled arms the reading again.
    if (ReadAheadFull(session))
        return 1;
    session.m_reading = true;
    ArmDeadline(session.m_readEvent);
    // Readiness known from earlier will not be reported again, so the connection is queued for
    // ProcessReady instead of waiting for epoll.
    if (session.m_readReady)
        m_ready.push_back(session.m_id);
    return 1;
}

// Arms the next write, first decoding a request that may already lie in the input. Returns 0 when
// that decoding ended the connection: the caller must not go on with the session then.
int RVH_IocpMsgQueue::addSend(RVH_Session& session)
{
    if (!session.m_running) {
        DecodeAndDispatch(session);
        if (!Valid(session))
            return 0;
    }
    if (session.m_writing)
        return 1;
    session.m_writing = true;
    ArmDeadline(session.m_writeEvent);
    if (session.m_writeReady)
        m_ready.push_back(session.m_id);
    return 1;
}

void RVH_IocpMsgQueue::ReadCompletion(RVH_Session& session)
{
    session.m_reading = false;
    m_heap.remove(&session.m_readEvent);
    // m_readReady stays set, so the bytes left in the socket are not forgotten while reading is
    // held back.
    if (ReadAheadFull(session))
        return;
    const int got = session.m_channel->receive(session);
    // Saved at once, because later calls may overwrite errno before it is judged.
    const int error = errno;
    const int key = RVH_SessionKey(session.m_id);
    const int sequence = RVH_SessionSequence(session.m_id);
    if (got > 0) {
        session.m_totalRead += got;
        // An end of stream reported with the data is still to be read.
        if (session.m_channel->drained() && !session.m_peerClosed)
            session.m_readReady = false;
        if (!session.m_running)
            DecodeAndDispatch(session);
        if (Valid(session))
            addRecv(session);
        return;
    }
    // The peer finished sending. While a handler runs nothing is closed under it; m_readReady
    // stays set, so a later addRecv queues the read again and meets the same end of stream.
    if (got == 0) {
        if (!session.m_running)
            ClosePath(session);
        else
            RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) busy, process session close later", key,
                    sequence);
        return;
    }
    // The socket is empty after all: with the flag cleared, addRecv arms the read and the next
    // report starts it.
    if (WouldBlock(error)) {
        session.m_readReady = false;
        addRecv(session);
        return;
    }
    if (session.m_running) {
        RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) busy, process session error later", key, sequence);
        return;
    }
    RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) read error, errno %d, status %d", key, sequence, error,
            session.m_status);
    ErrorPath(session, END_ERROR);
}

void RVH_IocpMsgQueue::WriteCompletion(RVH_Session& session)
{
    session.m_writing = false;
    m_heap.remove(&session.m_writeEvent);
    const int key = RVH_SessionKey(session.m_id);
    const int sequence = RVH_SessionSequence(session.m_id);
    if (session.m_output.Count() > 0) {
        const int sent = session.m_channel->transmit(session);
        const int error = errno;
        if (sent > 0) {
            session.m_totalWritten += sent;
            // Replies leaving the queue are what brings a connection back under its bound, so
            // reading that was paused for it resumes here.
            if (session.m_readPaused && !RepliesOverBound(session)) {
                session.m_readPaused = false;
                addRecv(session);
            }
            if (session.m_output.Count() > 0 && addSend(session) == 0)
                return;
        } else if (WouldBlock(error)) {
            // The socket is full. Without clearing the flag addSend would queue the write again at
            // once and the loop would spin; now it waits for the next writable report.
            session.m_writeReady = false;
            if (addSend(session) == 0)
                return;
        } else {
            if (session.m_running) {
                RVH_Log(RVH_LOG_NOTICE,
                        "session(%d.%d) busy, process session error later, errno [%d]", key,
                        sequence, error);
            } else {
                RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) write error, errno %d, status %d, count %d",
                        key, sequence, error, session.m_status, session.m_output.Count());
                ErrorPath(session, END_ERROR);
            }
            return;
        }
    }
    // Everything owed has left and the connection was only kept for that.
    if (session.m_output.Count() == 0 && session.m_status == RVH_STATUS_EXIT_WHEN_WRITTEN) {
        if (!session.m_running)
            ClosePath(session);
        else
            RVH_Log(RVH_LOG_NOTICE, "session(%d.%d) busy, terminate session later", key, sequence);
    } else if (!session.m_running) {
        // Takes up a request that was read ahead, or left undecoded while too many replies were
        // owed.
        DecodeAndDispatch(session);
    }
}

void RVH_IocpMsgQueue::DecodeAndDispatch(RVH_Session& session)
{
    // A peer that sends requests and does not read the replies gets no more until it does.
    if (RepliesOverBound(session)) {
        session.m_readPaused = true;
        return;
    }
    // The decoder returns 0 for a whole request and 1 when it needs more bytes; any other value
    // ends the connection. One request is taken per call, and the rest stays in the input until
    // this one is answered.
    const int result = session.m_request.decoder->decode(session.m_input);
    if (result == 0) {
        ForgetEvent(session.m_requestEvent);
        session.m_hadRequest = true;
        session.m_lastRequestMillis = NowMillis();
        QueueWork(session);
    } else if (result != 1) {
        ErrorPath(session, END_ERROR);
    } else {
        WatchRequest(session);
    }
}

void RVH_IocpMsgQueue::QueueWork(RVH_Session& session)
{
    // A connection about to close answers nothing more, so the request is logged and the remaining
    // input thrown away.
    if (session.m_status != RVH_STATUS_NORMAL) {
        const int length = session.m_input.length();
        char head[16] = {};
        session.m_input.remove(head);
        // Outside bytes: control characters would forge or break log lines.
        for (char& c : head) {
            if (c != '\0' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f))
                c = '.';
        }
        RVH_Log(RVH_LOG_WARNING, "session(%d.%d) status is %d, ignore [%s...] (%dB)",
                RVH_SessionKey(session.m_id), RVH_SessionSequence(session.m_id), session.m_status,
                head, length);
        session.m_input.erase(session.m_input.length());
        return;
    }
    // Set before the call is queued, so nothing decodes a second request or closes the connection
    // on an ordinary path while this one is under way.
    session.m_running = true;
    RunHandler(session, session.m_refused ? &RVH_Handler::busy : &RVH_Handler::handle, &WorkTask);
}

// Chooses the thread for a handler call: m_onLoop when the handler says the call does not block,
// otherwise the work executor. The caller must have set m_running.
void RVH_IocpMsgQueue::RunHandler(RVH_Session& session, HandlerCall call, RVH_TaskFn task)
{
    const RVH_Handler& handler = *session.m_handler;
    const bool start = call == &RVH_Handler::start;
    // A busy answer never blocks: it costs a full server no work thread.
    if (start ? handler.startsOnLoop() : call == &RVH_Handler::busy || handler.runsOnLoop()) {
        session.m_startOnLoop = start;
        m_onLoop.emplace_back(session.m_id, call);
    } else {
        // Counts only calls handed to work threads; HandlerTask takes each off again as it begins,
        // so the figure is the number still waiting, which AcceptOne compares with its limit.
        m_group.queuedRequests().fetch_add(1, std::memory_order_relaxed);
        m_group.work()->execute(task, &session);
    }
}

void RVH_IocpMsgQueue::RunOnLoop()
{
    // Routing an answer can decode the connection's next request, which queues here again.
    for (size_t i = 0; i < m_onLoop.size(); ++i) {
        // Copied, not referenced: a call queued while this one is routed can make the vector move
        // its elements.
        const auto [id, call] = m_onLoop[i];
        // The running flag keeps the connection alive until its answer is routed.
        if (RVH_Session* session = Find(id)) {
            session->m_startOnLoop = false;
            Route(Answer(*session, call));
        }
    }
    m_onLoop.clear();
}

// Totals come with the armed state in brackets: "r 512(1), w 2048(0)" is 512 bytes read with a
// read armed and 2048 written with no write armed.
std::string RVH_IocpMsgQueue::Stats(const RVH_Session& session) const
{
    char text[160];
    std::snprintf(text, sizeof text, "r %d(%d), w %d(%d), i %d, o %d, s %d(%d), t %d",
                  session.m_totalRead, session.m_reading ? 1 : 0, session.m_totalWritten,
                  session.m_writing ? 1 : 0, session.m_input.length(), session.m_output.Count(),
                  m_table.liveCount(), m_table.freeCount(), m_heap.size());
    return text;
}

void RVH_IocpMsgQueue::ErrorPath(RVH_Session& session, EndKind kind)
{
    RVH_Log(RVH_LOG_WARNING, "session(%d.%d) %s, %s", RVH_SessionKey(session.m_id),
            RVH_SessionSequence(session.m_id), kind == END_TIMEOUT ? "timeout" : "error",
            Stats(session).c_str());
    EndSession(session, kind);
}

// Returns the whole queue as failed, so messages shared with other connections are not left
// waiting for this one.
void RVH_IocpMsgQueue::DropOutputs(RVH_Session& session)
{
    session.m_output.Clear(
        [this, &session](RVH_Message*& message) { HandBack(session, message, false); });
}

void RVH_IocpMsgQueue::HandBack(RVH_Session& session, RVH_Message* message, bool sent)
{
    // Both marks return true when no addressee is left, and only then is the message finished.
    if (sent ? message->markSent(session.m_id) : message->markFailed(session.m_id))
        CompleteMessage(message);
}

// Drops what is below a millisecond: 12 seconds and 345678 microseconds give 12345.
int64_t RVH_IocpMsgQueue::NowMillis() const
{
    const RVH_TimeVal now = m_clock();
    return now.sec * 1000 + now.usec / 1000;
}

bool RVH_IocpMsgQueue::ReplyOverBound(const RVH_Session& session,
                                      const RVH_Message& reply) const
{
    const int64_t bound = m_group.outputs()->Rule().queueBytes;
    // Landing exactly on the bound still fits. With 8388608 allowed and 8388000 queued, a reply
    // costing 608 passes and one costing 609 does not.
    return bound > 0 && session.m_output.Queued() + reply.cost() > bound;
}

void RVH_IocpMsgQueue::CloseOverdue(RVH_Session& session)
{
    // Logged where the bound was found passed; a running step closes it once it returns.
    session.m_status = RVH_STATUS_EXIT_WHEN_WRITTEN;
    if (!session.m_running)
        EndSession(session, END_ERROR);
}

// Whether the connection owes too many replies, by its own limit or the total of all connections.
// One that owes none is not held back by what others owe, and a replyLimit of 0 or less turns both
// checks off.
bool RVH_IocpMsgQueue::RepliesOverBound(const RVH_Session& session) const
{
    const int64_t replies = session.m_output.Replies();
    return m_settings.replyLimit > 0 && replies > 0 &&
           (replies > m_settings.replyLimit ||
            m_group.replies().Held() > m_settings.totalReplyLimit);
}

void RVH_IocpMsgQueue::EndSession(RVH_Session& session, EndKind kind)
{
    // Stays set to the end: checks of m_running elsewhere then neither decode nor close the
    // connection again.
    session.m_running = true;
    DropOutputs(session);
    // From here Find no longer returns the session, so late reports and queued calls for its id
    // come to nothing.
    m_table.giveBack(session.m_id);
    if (session.m_peerCounted) {
        session.m_peerCounted = false;
        m_group.peers().remove(session.m_peerAddress);
    }
    m_heap.remove(&session.m_readEvent);
    m_heap.remove(&session.m_writeEvent);
    ForgetEvent(session.m_requestEvent);
    // The socket leaves epoll but stays open until EndTask closes it, so its number cannot pass to
    // a new connection before then.
    m_reactor.remove(session.m_socket);
    // Taken now because EndTask runs on a work thread, while these figures belong to the loop.
    session.m_closeStats = Stats(session);
    session.m_endKind = kind;
    m_group.work()->execute(&EndTask, &session);
}

void RVH_IocpMsgQueue::CompleteMessage(RVH_Message* message)
{
    // No connection holds it any more: its bytes leave the listener's account now, whoever
    // deletes it.
    message->charge.Release();
    // Without an act executor the message is deleted here and does not reach the completion
    // handler.
    if (m_group.act() == nullptr) {
        delete message;
        return;
    }
    m_completed.push_back(message);
}

void RVH_IocpMsgQueue::FlushCompleted()
{
    if (m_completed.empty())
        return;
    RVH_CompletionHandler& completion = m_group.completion();
    if (completion.runsOnLoop()) {
        for (RVH_Message* message : m_completed)
            completion.completionMessage(message);
        m_completed.clear();
        return;
    }
    // The task takes the whole batch and frees itself after running. The clear that follows makes
    // the moved-from vector surely empty for the next step.
    m_group.act()->execute(new CompletionTask(completion, std::move(m_completed)));
    m_completed.clear();
}

// The last step of a connection's life, on its own loop. Its descriptor is closed by now, so if
// loop 0 paused accepting it may try again, on its own thread.
void RVH_IocpMsgQueue::FreeSession(RVH_Session* session)
{
    m_sessions.erase(session);
    delete session;
    RVH_IocpMsgQueue& acceptor = m_group.loop(0);
    if (!acceptor.m_acceptPaused || m_stopping)
        return;
    if (&acceptor == this)
        ResumeAccept();
    else
        acceptor.m_reactor.post([&acceptor] { acceptor.ResumeAccept(); });
}

// Makes the handler call and wraps its outcome: a result other than 0 asks for the connection to
// be closed after this response. The caller owns the response and has to route or push it.
RVH_Response* RVH_IocpMsgQueue::Answer(RVH_Session& session, HandlerCall call)
{
    auto* response = new RVH_Response(session.m_id);
    response->fromTask = true;
    response->closeAfter = (session.m_handler.get()->*call)(session.m_request, *response) != 0;
    return response;
}

void RVH_IocpMsgQueue::HandlerTask(void* argument, HandlerCall call)
{
    auto* session = static_cast<RVH_Session*>(argument);
    session->m_loop->m_group.queuedRequests().fetch_sub(1, std::memory_order_relaxed);
    // Runs the handler on this work thread, then sends its response to the loop that owns the
    // connection.
    session->m_loop->pushResponse(Answer(*session, call));
}

void RVH_IocpMsgQueue::StartTask(void* session)
{
    HandlerTask(session, &RVH_Handler::start);
}

void RVH_IocpMsgQueue::WorkTask(void* session)
{
    HandlerTask(session, &RVH_Handler::handle);
}

void RVH_IocpMsgQueue::EndTask(void* argument)
{
    auto* session = static_cast<RVH_Session*>(argument);
    RVH_IocpMsgQueue* loop = session->m_loop;
    // After an orderly close the handler only gets its close call. After an error or timeout it is
    // told first, and may address messages to other connections, which go out through the loop.
    if (session->m_endKind != END_CLOSE) {
        auto* response = new RVH_Response(session->m_id);
        if (session->m_endKind == END_TIMEOUT)
            session->m_handler->timeout(*response);
        else
            session->m_handler->error(*response);
        loop->pushResponse(response);
    }
    session->m_handler->close();
    // Tells the loop's destructor not to call close a second time.
    session->m_handlerClosed = true;
    // A connection that ended as it should (a player's playlist reload) is routine.
    RVH_Log(session->m_endKind == END_CLOSE ? RVH_LOG_DEBUG : RVH_LOG_NOTICE,
            "session(%d.%d) close, %s", RVH_SessionKey(session->m_id),
            RVH_SessionSequence(session->m_id), session->m_closeStats.c_str());
    session->closeSocket();
    // Must come last: once this is posted the loop may delete the session at any moment. The loop
    // pointer was copied beforehand so the post does not read it from the session.
    loop->m_reactor.post([loop, session] { loop->FreeSession(session); });
}

}  // namespace pelliton
