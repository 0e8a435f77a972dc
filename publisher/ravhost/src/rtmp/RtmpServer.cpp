/*
 * Serves live streams to RTMP players from one epoll loop thread: it accepts sockets, feeds what
 * they send to the protocol object, and sends replies and tags through a bounded queue per
 * connection. Publishers call from other threads; tags are encoded there once and posted to the
 * loop, which puts the same shared bytes in the players' queues. Connections and their counters
 * belong to the loop while it runs; the stream table, a stream's configuration tags and the
 * running flag are guarded by locks. A closed connection keeps its record, with descriptor -1,
 * until the loop's turn ends.
 */
#include "rtmp/RtmpServer.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include "net/BoundSocket.h"
#include "net/KernelSendQueue.h"
#include "util/RVH_Log.h"

namespace ravhost {

using pelliton::RVH_Log;

namespace {
// Shares the key space of the connection ids, so no connection may get this id: OnEvent would take
// its events for the listener's.
constexpr uint64_t kListenKey = 1;
constexpr int kTickMs = 1000;
// How long accepting rests after the process ran out of descriptors, unless a connection closes.
constexpr std::chrono::milliseconds kAcceptBackoff{kTickMs};
constexpr int kMaxPieces = 16;
// Players send only small commands; a small read lets a peer that floods them make only a few
// replies before the bound on its replies stops the reading.
constexpr std::size_t kReadChunk = 4096;
// What one queued piece costs beyond its bytes: the shared block with the vector, the queue's
// slot and the allocators' headers.
constexpr std::size_t kQueuedPieceCost = 128;

// Counts the vector's capacity, not its size, since that is the memory held: 4,000 bytes in a
// vector with room for 4,096 cost 4,096 + 128 = 4,224.
int64_t CostOf(const RtmpServer::Piece& piece)
{
    return static_cast<int64_t>(piece.bytes.capacity() + kQueuedPieceCost);
}

int64_t SizeOf(const RtmpServer::Piece& piece)
{
    return static_cast<int64_t>(piece.bytes.size());
}

RtmpServer::Bytes MakeBytes(std::vector<uint8_t> encoded)
{
    return std::make_shared<const RtmpServer::Piece>(std::move(encoded));
}

// A player's queue is done with the bytes: the last one gives their charge back.
void LetGo(RtmpServer::Bytes& piece)
{
    // The count can reach zero more than once for one piece: a player whose socket takes it at
    // once brings it from 1 back to 0 before Deliver offers it to the next player.
    if (--piece->queues == 0)
        piece->charge.Release();
}
// The kernel's own queue per player stays small, so a stalled player shows in our bounded queue.
constexpr int kSocketSendBuffer = 256 * 1024;
// Until it plays, a connection is sent only the handshake and a few answers: a kernel queue this
// small (the kernel doubles it) makes the answers to a peer that floods commands and never reads
// wait in our queue, where the bound on replies stops its reading after a few dozen, instead of
// the loop writing thousands of them into the kernel first.
constexpr int kHandshakeSendBuffer = 4 * 1024;
constexpr uint32_t kVideoChunkStream = 6;
constexpr uint32_t kAudioChunkStream = 4;
constexpr uint32_t kDataChunkStream = 5;

std::string PeerText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// onMetaData: what a player may know before the first tag.
std::vector<uint8_t> MetaData(const MediaHeader& header)
{
    Amf0Writer writer;
    writer.String("onMetaData");
    std::vector<std::pair<std::string, Amf0Value>> properties = {{"videocodecid", Amf0Number(7)}};
    // With a codec other than these three the audio property is left out.
    if (header.audioCodec == AUDIO_AAC)
        properties.emplace_back("audiocodecid", Amf0Number(10));
    else if (header.audioCodec == AUDIO_G711_ALAW)
        properties.emplace_back("audiocodecid", Amf0Number(7));
    else if (header.audioCodec == AUDIO_G711_ULAW)
        properties.emplace_back("audiocodecid", Amf0Number(8));
    writer.EcmaArray(properties);
    return RtmpConnection::Encode(kDataChunkStream, RTMP_DATA_AMF0, RtmpConnection::kStreamId, 0,
                                  std::vector<uint8_t>(writer.Bytes()));
}
}  // namespace

RtmpServer::RtmpServer(int port, std::string bindAddress)
    : m_port(port),
      m_bindAddress(std::move(bindAddress)),
      m_send([](int fd, const msghdr& message) {
          // MSG_NOSIGNAL turns a write to a peer that has gone into an error Flush can handle,
          // instead of a SIGPIPE that would end the process; MSG_DONTWAIT keeps one full socket
          // from blocking the loop.
          return sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
      })
{
}

RtmpServer::~RtmpServer()
{
    Stop();
}

// Returns 0 once the loop thread is started, and -1 when it was started already, the reactor is
// not open or the port cannot be had. A maxConnections of zero or less keeps the bound as it was.
int RtmpServer::Start(int maxConnections)
{
    if (m_thread.joinable() || !m_reactor.isOpen())
        return -1;
    const int fd = BindTcpSocket(m_bindAddress, m_port);
    if (fd < 0 || listen(fd, 1024) != 0 || m_reactor.add(fd, EPOLLIN, kListenKey) != 0) {
        RVH_Log(pelliton::RVH_LOG_ERROR, "rtmp: cannot listen on port %d: %s", m_port,
                strerror(errno));
        if (fd >= 0)
            close(fd);
        return -1;
    }
    m_listener = fd;
    SetAccount(m_limits);
    m_acceptPaused = false;
    m_acceptFailureLogged = false;
    if (maxConnections > 0)
        m_maxConnections = maxConnections;
    // Must be reset before the thread starts: after an earlier Stop it is still true, and the new
    // loop would end at once.
    m_stop = false;
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_running = true;
    }
    m_thread = std::thread(&RtmpServer::Run, this);
    RVH_Log(pelliton::RVH_LOG_NOTICE, "rtmp: listening on %s:%d",
            m_bindAddress.empty() ? "0.0.0.0" : m_bindAddress.c_str(), m_port);
    return 0;
}

void RtmpServer::Stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(m_runLock);
        m_running = false;
    }
    // The flag is set before the wake. The other way round, the loop could wake, find the flag
    // still false and wait for up to another tick.
    m_stop = true;
    m_reactor.wake();
    m_thread.join();
    // Tasks posted before the loop ended and not run yet only concern connections now gone.
    m_reactor.runPosted();
    m_reactor.remove(m_listener);
    close(m_listener);
    m_listener = -1;
}

void RtmpServer::SetLimits(const RtmpLimits& limits)
{
    // Held over both the check and what follows from it, so that Start or Stop cannot change
    // m_running in between. While the loop runs it reads the limits without a lock, so only a task
    // on its own thread may replace them.
    std::lock_guard<std::mutex> guard(m_runLock);
    if (m_running)
        m_reactor.post([this, limits]() { m_limits = limits; });
    else
        m_limits = limits;
    SetAccount(limits);
}

void RtmpServer::SetAccount(const RtmpLimits& limits)
{
    // The account and its rule are read from any thread.
    m_outputs->SetBound(static_cast<int64_t>(limits.totalOutputBytes));
    m_replies.SetBound(static_cast<int64_t>(limits.totalReplyBytes));
    m_outputs->SetRule(pelliton::OutputRule{static_cast<int64_t>(limits.outputBytes),
                                            static_cast<int64_t>(limits.pictureWait.count())});
}

void RtmpServer::SetSender(SendFn send)
{
    std::lock_guard<std::mutex> guard(m_runLock);
    if (m_running)
        m_reactor.post([this, send = std::move(send)]() mutable { m_send = std::move(send); });
    else
        m_send = std::move(send);
}

void RtmpServer::Run()
{
    while (!m_stop) {
        // The wait is bounded by one tick, so deadlines are looked at about once a second even
        // when no socket has an event: a limit of 30 s takes effect at roughly 30 to 31 s.
        m_reactor.waitOnce(kTickMs,
                           [this](uint64_t key, uint32_t events) { OnEvent(key, events); });
        // Goes before Reap, so the records it closes are erased in the same turn.
        CloseExpired();
        Reap();
        ResumeAcceptWhenDue();
    }
    // Close only marks the records, which keeps this iteration valid, and it drops what is still
    // queued: players get no end message when the server stops.
    for (auto& entry : m_connections)
        Close(entry.first, nullptr);
    Reap();
}

void RtmpServer::Reap()
{
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (it->second.fd < 0)
            it = m_connections.erase(it);
        else
            ++it;
    }
}

// Drops the task when the loop is not running. Because Stop clears m_running under the same lock,
// no task from here can come after its last runPosted.
void RtmpServer::PostIfRunning(std::function<void()> task)
{
    std::lock_guard<std::mutex> guard(m_runLock);
    if (m_running)
        m_reactor.post(std::move(task));
}

void RtmpServer::OnEvent(uint64_t key, uint32_t events)
{
    if (key == kListenKey) {
        Accept();
        return;
    }
    // An event may name a connection that is already erased. Ids count up and are not used again,
    // unlike descriptors, so a late event cannot reach a newer connection.
    auto found = m_connections.find(key);
    if (found == m_connections.end())
        return;
    Connection& connection = found->second;
    // Writing comes first because it may lift readPaused, and then the same event can go on to
    // Read. It may also close the connection, hence the check after it.
    if ((events & EPOLLOUT) != 0)
        Flush(connection);
    if (connection.fd < 0)
        return;
    // A hang-up does not close a connection that is being read: Read first takes what the peer
    // sent before leaving, and closes when recv reports the end.
    const bool ended = (events & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) != 0;
    // A peer that is not read and has gone gets nothing more: what waited for it is dropped.
    if (connection.readPaused && ended)
        Close(connection.id, nullptr);
    else if (!connection.readPaused && (ended || (events & EPOLLIN) != 0))
        Read(connection);
}

void RtmpServer::Accept()
{
    for (;;) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int fd = accept4(m_listener, reinterpret_cast<sockaddr*>(&address), &length,
                               SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // These concern one call or one peer that gave up while waiting, so the next
            // connection is tried.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // The connection that could not be taken keeps the listener readable, so without a
            // pause the loop would be woken for it again and again.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                PauseAccept(errno);
            return;
        }
        m_acceptFailureLogged = false;
        const std::string peer = PeerText(address);
        // m_open counts open sockets, not records, which linger until Reap. EvictIdle closes at
        // once, so with a bound of 100 the count goes from 100 to 99 and the new connection
        // becomes the 100th.
        if (m_open >= static_cast<std::size_t>(m_maxConnections) && !EvictIdle()) {
            RVH_Log(pelliton::RVH_LOG_WARNING, "rtmp %s: refused, %d connections already",
                    peer.c_str(), m_maxConnections);
            close(fd);
            continue;
        }
        const int on = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kHandshakeSendBuffer, sizeof kHandshakeSendBuffer);
        const uint64_t id = m_nextId++;
        Connection& connection = m_connections[id];
        connection.id = id;
        connection.fd = fd;
        connection.since = Now();
        connection.lastMessage = connection.since;
        connection.output.Attach(m_outputs, &m_replies, "rtmp " + peer + ":");
        // Raised before anything below can call Close, which lowers it.
        ++m_open;
        // The callbacks find the record by id, and at() throws for an id that was erased, so they
        // may be called only while the record exists, as it does during Feed.
        connection.protocol = std::make_unique<RtmpConnection>(
            peer,
            [this, id](std::vector<uint8_t>&& bytes) {
                Enqueue(m_connections.at(id), MakeBytes(std::move(bytes)),
                        pelliton::OutputRole::REPLY);
            },
            [this, id](const std::vector<std::string>& names) {
                return Play(m_connections.at(id), names);
            },
            m_limits);
        if (m_reactor.add(fd, EPOLLIN | EPOLLRDHUP, id) != 0)
            Close(id, "cannot watch the connection");
    }
}

// Closes the connection not yet playing whose last whole message is oldest; the accept counts as
// the first one. Of three that were last heard 2, 9 and 5 seconds ago, the second goes. Players
// and closing connections are passed over, so a server full of them returns false and the newcomer
// is refused.
bool RtmpServer::EvictIdle()
{
    Connection* idlest = nullptr;
    for (auto& entry : m_connections) {
        Connection& connection = entry.second;
        if (connection.fd < 0 || connection.closing || connection.protocol->Playing())
            continue;
        if (idlest == nullptr || connection.lastMessage < idlest->lastMessage)
            idlest = &connection;
    }
    if (idlest == nullptr)
        return false;
    Close(idlest->id, "idle longest while the server is full, closed for a new connection");
    return true;
}

void RtmpServer::PauseAccept(int error)
{
    // If the watch cannot be changed, nothing is marked as paused, and the next event of the
    // listener tries again.
    if (m_reactor.modify(m_listener, 0, kListenKey) != 0)
        return;
    m_acceptPaused = true;
    m_acceptRetry = Now() + kAcceptBackoff;
    // One line for each shortage: retries that fail stay silent until an accept succeeds and
    // clears the flag.
    if (m_acceptFailureLogged)
        return;
    m_acceptFailureLogged = true;
    RVH_Log(pelliton::RVH_LOG_ERROR,
            "rtmp: cannot take a connection: %s; new players wait until a connection closes",
            strerror(error));
}

void RtmpServer::ResumeAcceptWhenDue()
{
    if (!m_acceptPaused || Now() < m_acceptRetry)
        return;
    if (m_reactor.modify(m_listener, EPOLLIN, kListenKey) == 0)
        m_acceptPaused = false;
}

void RtmpServer::Read(Connection& connection)
{
    const uint64_t id = connection.id;
    uint8_t buffer[kReadChunk];
    // At most 4 reads of 4,096 bytes, 16,384 in all, for one event, so a peer that sends without
    // end cannot keep the loop from the others.
    for (int rounds = 0; rounds < 4; ++rounds) {
        const ssize_t got = recv(connection.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Close(id, nullptr);
            return;
        }
        if (got < 0)
            return;
        if (connection.closing)
            continue;  // what a refused peer still sends is dropped
        const bool keep = connection.protocol->Feed(buffer, static_cast<std::size_t>(got));
        // Feed can end in a closed connection, since a reply that cannot be queued or sent makes
        // Enqueue or Flush close it. Nothing below may touch the socket then.
        if (connection.fd < 0 || !TrackUnfinished(connection))
            return;
        // Play sets the stream while Feed runs. Sending the configuration after Feed returns keeps
        // it behind the replies that Feed has queued.
        if (connection.stream != nullptr && !connection.configSent)
            SendConfig(connection);
        // The last reply still has to go out: with closing set, Flush closes the connection as
        // soon as its queue is empty, and closeDeadline runs from the time set here.
        if (!keep) {
            connection.closing = true;
            connection.since = Now();
            Flush(connection);
        }
        if (connection.fd < 0)
            return;
        if (!connection.closing && RepliesOverBound(connection)) {
            connection.readPaused = true;
            Watch(connection);
            return;
        }
    }
}

// True when the connection's own waiting replies pass its bound, or when those of all connections
// pass theirs and this one has a share in them. With the default limits, 9,000 waiting bytes stop
// the reading before play (8,192) but not during it (65,536). The test for more than zero matters:
// reading resumes in Flush as bytes are sent, so a connection that owes nothing could be left
// paused with nothing to resume it.
bool RtmpServer::RepliesOverBound(const Connection& connection) const
{
    const std::size_t bound =
        connection.protocol->Playing() ? m_limits.replyBytes : m_limits.startReplyBytes;
    const auto replies = static_cast<std::size_t>(connection.output.Replies());
    return replies > bound ||
           (replies > 0 && static_cast<std::size_t>(m_replies.Held()) > m_limits.totalReplyBytes);
}

// Rebuilds the whole event mask from the two flags, so it has to be called after either changes.
// EPOLLRDHUP stays in, so that a peer's leaving is noticed even while it is not read.
void RtmpServer::Watch(Connection& connection)
{
    const uint32_t events = (connection.readPaused ? 0u : uint32_t{EPOLLIN}) |
                            (connection.writeArmed ? uint32_t{EPOLLOUT} : 0u) |
                            uint32_t{EPOLLRDHUP};
    m_reactor.modify(connection.fd, events, connection.id);
}

bool RtmpServer::TrackUnfinished(Connection& connection)
{
    const std::size_t unfinished = connection.protocol->Unfinished();
    const uint64_t messages = connection.protocol->Messages();
    // The deadline runs from the moment bytes started to wait, and again from each whole message.
    const auto now = Now();
    if (messages != connection.messages)
        connection.lastMessage = now;
    // More bytes of the same message do not move the start. If half a message waits from second 0,
    // and at second 4 it is completed and another begun, the deadline runs from 4.
    if (unfinished > 0 && (connection.unfinished == 0 || messages != connection.messages))
        connection.waitingSince = now;
    // Replaces this connection's old share by its new one: a total of 1,000 with a share going
    // from 300 to 500 becomes 1,200. The share is stored before the bound is checked, because
    // Close subtracts the stored value.
    m_unfinishedTotal = m_unfinishedTotal - connection.unfinished + unfinished;
    connection.unfinished = unfinished;
    connection.messages = messages;
    if (m_unfinishedTotal <= m_limits.totalUnfinishedBytes)
        return true;
    Close(connection.id, "unfinished messages of all connections past the server's bound");
    return false;
}

// The first name in the player's order that is registered wins, even if its stream is not live;
// Play then refuses rather than trying the later names.
std::shared_ptr<RtmpServer::Stream> RtmpServer::FindStream(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> guard(m_streamsLock);
    for (const std::string& name : names) {
        auto found = m_streams.find(name);
        if (found != m_streams.end())
            return found->second;
    }
    return nullptr;
}

bool RtmpServer::Play(Connection& connection, const std::vector<std::string>& names)
{
    std::shared_ptr<Stream> stream = FindStream(names);
    if (stream == nullptr || !stream->live)
        return false;
    connection.stream = stream;
    // Balanced in Close, the one place where a player is counted out again.
    ++stream->players;
    setsockopt(connection.fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
    return true;
}

void RtmpServer::SendConfig(Connection& connection)
{
    // Deliver passes over a connection until this is set. As both run on the loop thread, no tag
    // can get ahead of the metadata and configurations queued here.
    connection.configSent = true;
    Enqueue(connection, MakeBytes(MetaData(connection.stream->header)));
    Bytes video;
    Bytes audio;
    {
        // Only the pointers are copied under the lock. Broadcast may replace them at any time from
        // a publisher's thread; the old bytes live on while a queue holds them.
        std::lock_guard<std::mutex> guard(connection.stream->lock);
        video = connection.stream->videoConfig;
        audio = connection.stream->audioConfig;
    }
    // Null means no such configuration has been broadcast yet; the player then gets it through
    // Deliver when it comes.
    if (video != nullptr)
        Enqueue(connection, video);
    if (audio != nullptr)
        Enqueue(connection, audio);
}

// Returns null when the name is taken. The new stream can be found at once, but Play refuses it
// until it is live.
std::shared_ptr<RtmpServer::Stream> RtmpServer::AddStream(const std::string& name,
                                                          const MediaHeader& header)
{
    std::lock_guard<std::mutex> guard(m_streamsLock);
    if (m_streams.count(name) != 0)
        return nullptr;
    auto stream = std::make_shared<Stream>();
    stream->name = name;
    stream->header = header;
    m_streams[name] = stream;
    return stream;
}

void RtmpServer::EndStream(const std::shared_ptr<Stream>& stream)
{
    PostIfRunning([this, stream]() {
        const Bytes end = MakeBytes(RtmpConnection::StreamEndMessages());
        for (auto& entry : m_connections) {
            Connection& connection = entry.second;
            // A connection already closing has had its last message, and its deadline must not
            // start afresh.
            if (connection.stream != stream || connection.closing)
                continue;
            connection.closing = true;
            connection.since = Now();
            // closing is set before this because the Flush inside may empty the queue and close
            // the connection at once. The Flush that follows then returns at the descriptor of -1.
            Enqueue(connection, end);
            Flush(connection);
        }
    });
}

void RtmpServer::RemoveStream(const std::shared_ptr<Stream>& stream)
{
    {
        std::lock_guard<std::mutex> guard(m_streamsLock);
        auto found = m_streams.find(stream->name);
        // The stream itself is compared, not just its name, so that another stream registered
        // under the same name stays.
        if (found != m_streams.end() && found->second == stream)
            m_streams.erase(found);
    }
    EndStream(stream);
}

std::size_t RtmpServer::PlayerCount(const std::string& name)
{
    std::lock_guard<std::mutex> guard(m_streamsLock);
    auto found = m_streams.find(name);
    return found == m_streams.end() ? 0 : found->second->players.load();
}

void RtmpServer::Broadcast(const std::shared_ptr<Stream>& stream, std::vector<FlvTag> tags)
{
    std::vector<Item> items;
    for (FlvTag& tag : tags) {
        const bool video = tag.type == RTMP_VIDEO;
        const uint32_t chunkStream = video ? kVideoChunkStream : kAudioChunkStream;
        if (tag.sequenceHeader) {
            Bytes bytes =
                MakeBytes(RtmpConnection::Encode(chunkStream, tag.type, RtmpConnection::kStreamId,
                                                 tag.timestamp, std::move(tag.body)));
            {
                // Stored before the item is posted, so a player that joins in between gets the
                // configuration from SendConfig. It may then receive it a second time from the
                // posted item.
                std::lock_guard<std::mutex> guard(stream->lock);
                (video ? stream->videoConfig : stream->audioConfig) = bytes;
            }
            items.push_back({std::move(bytes), video, tag.keyFrame, true, false});
            continue;
        }
        // The body goes as soon as its chunks are made.
        std::vector<std::vector<uint8_t>> parts = RtmpConnection::EncodeParts(
            chunkStream, tag.type, RtmpConnection::kStreamId, tag.timestamp, std::move(tag.body),
            video ? kPictureChunksPerPart : SIZE_MAX);
        // A picture of three parts gives items with continues false, true, true. Sound is not
        // split, so it makes one item with false.
        for (std::size_t i = 0; i < parts.size(); ++i)
            items.push_back({MakeBytes(std::move(parts[i])), video, tag.keyFrame, false, i > 0});
    }
    // The batch goes as one task, so nothing else on the loop comes between the parts of a
    // picture.
    if (!items.empty())
        PostIfRunning([this, stream, items = std::move(items)]() { Deliver(stream, items); });
}

void RtmpServer::Deliver(const std::shared_ptr<Stream>& stream, const std::vector<Item>& items)
{
    for (auto& entry : m_connections) {
        Connection& connection = entry.second;
        if (connection.stream != stream || !connection.configSent || connection.closing)
            continue;
        for (const Item& item : items) {
            // A player closed for what it owed takes nothing more.
            if (connection.fd < 0)
                break;
            // A player starts at a key frame: it cannot decode anything before one.
            if (!item.sequenceHeader && !connection.gotKey) {
                // Only the first part of a key picture opens the stream to a player. From sound, a
                // key picture in two parts and a later picture, the sound is skipped, the first
                // part sets gotKey, and all that follows is offered.
                if (!(item.video && item.key) || item.continues)
                    continue;
                connection.gotKey = true;
            }
            DeliverItem(connection, item);
        }
    }
}

void RtmpServer::DeliverItem(Connection& connection, const Item& item)
{
    using pelliton::PictureGate;
    const PictureGate::Unit unit{item.sequenceHeader ? PictureGate::NOT_MEDIA
                                 : item.video        ? PictureGate::PICTURE
                                                     : PictureGate::SOUND,
                                 item.key, item.continues};
    // A picture's later parts follow its first: none is left cut.
    if (!connection.output.Offer(item.bytes, SizeOf(*item.bytes), CostOf(*item.bytes), unit,
                                 item.bytes->charge, NowMillis(), LetGo)) {
        // A configuration is never dropped: the player that owes too much goes (logged).
        if (connection.output.Overdue())
            Close(connection.id, nullptr);
        return;
    }
    // Only an item the queue took is counted; a count for a refused one would have no LetGo to
    // match it, and the charge would stay.
    ++item.bytes->queues;
    if (!connection.writeArmed)
        Flush(connection);
}

void RtmpServer::Enqueue(Connection& connection, Bytes bytes, pelliton::OutputRole role)
{
    if (connection.fd < 0)
        return;
    const Piece& piece = *bytes;
    // Both are read before the bytes are moved into Push. Once taken, the piece is kept alive by
    // the queue, so the reference still serves below.
    const int64_t size = SizeOf(piece);
    const int64_t cost = CostOf(piece);
    // Bytes that always go are never dropped: a peer that owes too much of them goes (logged).
    if (!connection.output.Push(std::move(bytes), size, cost, role, piece.charge, NowMillis())) {
        Close(connection.id, nullptr);
        return;
    }
    // Raised before Flush, which may send the whole piece and call LetGo for it straight away.
    // With writeArmed set the socket was full, and EPOLLOUT brings the next Flush.
    ++piece.queues;
    if (!connection.writeArmed)
        Flush(connection);
}

int64_t RtmpServer::NowMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Now().time_since_epoch()).count();
}

// Sends until the queue is empty or the socket takes no more, gathering up to 16 pieces in one
// call. The head offset skips what was already sent of the first piece: with pieces of 100, 200
// and 300 bytes and 40 sent, the lengths are 60, 200 and 300.
void RtmpServer::Flush(Connection& connection)
{
    while (connection.fd >= 0 && !connection.output.Empty()) {
        iovec pieces[kMaxPieces];
        int count = 0;
        auto offset = static_cast<std::size_t>(connection.output.HeadOffset());
        for (int i = 0; i < connection.output.Count() && count < kMaxPieces; ++i) {
            const std::vector<uint8_t>& bytes = connection.output.At(i)->bytes;
            pieces[count].iov_base = const_cast<uint8_t*>(bytes.data() + offset);
            pieces[count].iov_len = bytes.size() - offset;
            ++count;
            offset = 0;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t sent = m_send(connection.fd, message);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!connection.writeArmed) {
                    connection.writeArmed = true;
                    Watch(connection);
                }
                return;
            }
            if (errno == EINTR)
                continue;
            Close(connection.id, nullptr);
            return;
        }
        connection.output.Advance(sent, NowMillis(), LetGo);
        // Reading resumes once the replies are back within the bound, even if media still waits in
        // the queue.
        if (connection.readPaused && !RepliesOverBound(connection)) {
            connection.readPaused = false;
            Watch(connection);
        }
    }
    if (connection.fd < 0 || !connection.output.Empty())
        return;
    // With nothing queued, EPOLLOUT must go, as a writable socket would keep waking the loop.
    if (connection.writeArmed || connection.readPaused) {
        connection.writeArmed = false;
        connection.readPaused = false;
        Watch(connection);
    }
    if (connection.closing)
        Close(connection.id, nullptr);
}

void RtmpServer::Close(uint64_t id, const char* why)
{
    auto found = m_connections.find(id);
    // A second call for the same id does nothing, so the counters below are lowered once for each
    // connection.
    if (found == m_connections.end() || found->second.fd < 0)
        return;
    // The record stays until Reap: a caller up the stack may still hold it.
    Connection& connection = found->second;
    if (why != nullptr)
        RVH_Log(pelliton::RVH_LOG_WARNING, "rtmp %s: %s, closing",
                connection.protocol->Peer().c_str(), why);
    if (connection.stream != nullptr)
        --connection.stream->players;
    m_unfinishedTotal -= connection.unfinished;
    connection.unfinished = 0;
    --m_open;
    // Done while the descriptor is still ours; after close, the next accept may get the same
    // number.
    m_reactor.remove(connection.fd);
    close(connection.fd);
    // A descriptor came free: a paused listener tries again at once.
    m_acceptRetry = Now();
    connection.fd = -1;
    // What the peer would have been sent goes now.
    connection.output.Clear(LetGo);
}

void RtmpServer::CloseExpired()
{
    const auto now = Now();
    std::vector<std::pair<uint64_t, const char*>> expired;
    for (auto& entry : m_connections) {
        Connection& connection = entry.second;
        if (connection.fd < 0)
            continue;
        // The tests go from special to general, and the first that applies decides. By the default
        // limits, a closing connection has 10 s whatever else it holds, an unfinished message 10
        // s, a peer not yet playing 30 s from its accept; only what is left is asked whether it
        // takes its stream.
        if (connection.closing) {
            if (now - connection.since > m_limits.closeDeadline)
                expired.emplace_back(entry.first, "did not take its last bytes in time");
        } else if (connection.unfinished > 0 &&
                   now - connection.waitingSince > m_limits.messageDeadline) {
            expired.emplace_back(entry.first, "sent no whole message in time");
        } else if (!connection.protocol->Playing() &&
                   now - connection.since > m_limits.playDeadline) {
            expired.emplace_back(entry.first, "did not start to play in time");
        } else if (TakesNothing(connection)) {
            expired.emplace_back(entry.first, "took nothing of its stream in time");
        }
    }
    for (const auto& each : expired)
        Close(each.first, each.second);
}

bool RtmpServer::TakesNothing(Connection& connection)
{
    const int64_t now = NowMillis();
    const int64_t deadline = m_limits.stallDeadline.count();
    // The kernel is asked only about connections quiet for a while, each tick while they are.
    if (connection.output.QuietMillis(now) <= deadline / 2) {
        connection.kernelUnsent = -1;
        return false;
    }
    // Compared with the first look since it became quiet.
    const int64_t unsent = pelliton::KernelUnsentBytes(connection.fd);
    if (pelliton::PeerTookFromKernel(connection.kernelUnsent, unsent)) {
        connection.output.PeerTook(now);
        connection.kernelUnsent = -1;
        return false;
    }
    if (connection.kernelUnsent < 0)
        connection.kernelUnsent = unsent;
    return connection.output.QuietMillis(now) > deadline;
}

}  // namespace ravhost
