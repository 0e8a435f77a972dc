// The RTMP listener: one loop thread (the framework's epoll reactor) owns the listening socket and
// every player connection. Publish points are registered by name from any thread; their tags are
// encoded once on the publisher's thread and the loop queues the same bytes to every player of the
// stream. What a player takes of it, and what it gives up once it falls behind, its
// ConnectionOutput decides, as for every server of the suite: a stalled player loses whole
// pictures up to the next key picture, never holds up the others, and plays on once it reads
// again; the bytes all players share count once on the listener's account (OutputBudget); one
// that takes nothing for the stall deadline is closed; a peer that sends commands and does not
// read the replies is read no more until it does, and closed once it owes past its bounds; what
// peers may hold unfinished and how long they may take are bounded as RtmpLimits says.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/types.h>

#include "media/MediaHeader.h"
#include "net/ConnectionOutput.h"
#include "net/EpollReactor.h"
#include "net/OutputBudget.h"
#include "net/OutputCharge.h"
#include "net/PictureGate.h"
#include "rtmp/FlvTagMaker.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpLimits.h"

namespace ravhost {

class RtmpServer {
public:
    // Encoded bytes queued to players, shared by every player that takes them, with their charge
    // on the listener's account while a player's queue holds them (the stream keeps its decoder
    // configuration beyond that).
    struct Piece {
        explicit Piece(std::vector<uint8_t> encoded) : bytes(std::move(encoded)) {}
        const std::vector<uint8_t> bytes;
        mutable pelliton::OutputCharge charge;
        mutable int queues = 0;  // that hold it; loop thread
    };
    using Bytes = std::shared_ptr<const Piece>;
    // One publish point as the publishers see it.
    struct Stream {
        std::string name;
        MediaHeader header;
        std::mutex lock;  // guards the two configurations
        Bytes videoConfig;
        Bytes audioConfig;
        std::atomic<std::size_t> players{0};  // changed on the loop thread
        // Players are taken while the publish runs; a stopped one has nothing more to give.
        std::atomic<bool> live{false};
    };

    // An empty address listens on every interface.
    RtmpServer(int port, std::string bindAddress);
    ~RtmpServer();
    RtmpServer(const RtmpServer&) = delete;
    RtmpServer& operator=(const RtmpServer&) = delete;

    // Listens and starts the loop: 0, or -1 when the port cannot be listened on.
    int Start(int maxConnections);
    // Ends the loop and closes every connection; harmless when not running.
    void Stop();
    // Any thread: the bounds of the connections accepted from now on and of the loop's checks.
    void SetLimits(const RtmpLimits& limits);
    // Hands bytes of a connection to its socket as sendmsg does, without waiting; a test gives
    // another to see what each connection is sent.
    using SendFn = std::function<ssize_t(int fd, const msghdr& message)>;
    // Any thread: the loop sends through `send` from now on.
    void SetSender(SendFn send);

    // Registers a publish point; null when the name is taken.
    std::shared_ptr<Stream> AddStream(const std::string& name, const MediaHeader& header);
    // Tells the stream's players that it ended and closes them once that is sent.
    void EndStream(const std::shared_ptr<Stream>& stream);
    // Ends the stream's players and forgets the name.
    void RemoveStream(const std::shared_ptr<Stream>& stream);
    // Any thread: hands tags of the stream to its players. A picture is encoded once for all of
    // them, in parts of whole chunks: a player that stops reading holds only the parts it has not
    // sent, and what every player has sent is freed.
    void Broadcast(const std::shared_ptr<Stream>& stream, std::vector<FlvTag> tags);
    // The chunks of a part of a picture (64 KiB with the server's chunk size).
    static constexpr std::size_t kPictureChunksPerPart = 16;
    // How many connections play the stream of that name; 0 for an unknown name.
    std::size_t PlayerCount(const std::string& name);
    // Any thread: what all connections hold waiting together.
    pelliton::OutputBudget& Outputs() { return *m_outputs; }

private:
    struct Item {
        Bytes bytes;
        bool video;
        bool key;
        bool sequenceHeader;
        bool continues;  // a later part of the picture before it
    };
    struct Connection {
        uint64_t id = 0;
        int fd = -1;  // -1 once closed
        std::unique_ptr<RtmpConnection> protocol;
        pelliton::ConnectionOutput<Bytes> output;
        bool readPaused = false;  // its replies wait: its messages are not read meanwhile
        std::shared_ptr<Stream> stream;
        bool configSent = false;
        bool gotKey = false;
        bool closing = false;
        bool writeArmed = false;
        std::chrono::steady_clock::time_point since;  // accepted, or closing since
        // What the protocol held unfinished and the whole messages it had taken, at the last read.
        std::size_t unfinished = 0;
        uint64_t messages = 0;
        // Since when a whole message is awaited (while unfinished), and the last one came.
        std::chrono::steady_clock::time_point waitingSince;
        std::chrono::steady_clock::time_point lastMessage;  // or the connection was accepted
        // What its kernel held for the peer when the loop first looked since it became quiet, or
        // -1.
        int64_t kernelUnsent = -1;
    };

    // The listener's account takes the limits' bound and rule.
    void SetAccount(const RtmpLimits& limits);
    void Run();
    void Accept();
    // At the connection bound: closes the connection that has not started to play and sent no
    // whole message for longest; false when every connection plays or is closing.
    bool EvictIdle();
    // Out of descriptors: the listener is not watched until a connection closes or a tick passes,
    // so a connection the loop cannot take does not wake it again and again.
    void PauseAccept(int error);
    void ResumeAcceptWhenDue();
    void OnEvent(uint64_t key, uint32_t events);
    void Read(Connection& connection);
    // Accounts what the connection holds unfinished after a read; false when that passed the
    // server's total and the connection was closed.
    bool TrackUnfinished(Connection& connection);
    bool Play(Connection& connection, const std::vector<std::string>& names);
    void SendConfig(Connection& connection);
    void Deliver(const std::shared_ptr<Stream>& stream, const std::vector<Item>& items);
    // Queues a tag of the stream when the player takes it (see PictureGate).
    void DeliverItem(Connection& connection, const Item& item);
    // Queues bytes that always go: control bytes, or a reply.
    void Enqueue(Connection& connection, Bytes bytes,
                 pelliton::OutputRole role = pelliton::OutputRole::CONTROL);
    void Flush(Connection& connection);
    static std::chrono::steady_clock::time_point Now() { return std::chrono::steady_clock::now(); }
    static int64_t NowMillis();
    // Whether the replies waiting for the connection, or for all of them, are past their bounds.
    bool RepliesOverBound(const Connection& connection) const;
    // Tells the loop which readiness the connection waits for now.
    void Watch(Connection& connection);
    // Closes the socket at once; the record goes at the next Reap.
    void Close(uint64_t id, const char* why);
    void Reap();
    void CloseExpired();
    // Whether the connection's peer took none of what waits for it, in the server's queue or
    // its kernel's, past the stall deadline.
    bool TakesNothing(Connection& connection);
    std::shared_ptr<Stream> FindStream(const std::vector<std::string>& names);
    void PostIfRunning(std::function<void()> task);

    int m_port;
    std::string m_bindAddress;
    RtmpLimits m_limits;                // loop thread once running
    SendFn m_send;                      // loop thread once running
    std::size_t m_unfinishedTotal = 0;  // loop thread
    pelliton::OutputBudget m_replies;   // what connections owe that always goes, and its bound
    // What all connections hold waiting; shared with the bytes that hold a charge on it.
    std::shared_ptr<pelliton::OutputBudget> m_outputs = std::make_shared<pelliton::OutputBudget>();
    int m_maxConnections = 256;
    pelliton::EpollReactor m_reactor;
    int m_listener = -1;
    bool m_acceptPaused = false;                          // loop thread
    bool m_acceptFailureLogged = false;                   // since the last connection taken
    std::chrono::steady_clock::time_point m_acceptRetry;  // loop thread
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_runLock;  // guards m_running against posts racing the end of the loop
    bool m_running = false;
    uint64_t m_nextId = 16;
    std::map<uint64_t, Connection> m_connections;  // loop thread only
    std::size_t m_open = 0;                        // connections whose socket is open; loop thread
    std::mutex m_streamsLock;
    std::map<std::string, std::shared_ptr<Stream>> m_streams;
};

}  // namespace ravhost
