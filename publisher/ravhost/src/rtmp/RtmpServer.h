// The RTMP listener: one loop thread (the framework's epoll reactor) owns the listening socket and
// every player connection. Publish points are registered by name from any thread; their tags are
// encoded once on the publisher's thread and the loop queues the same bytes to every player of the
// stream. A player whose queue passes the output bound loses whole pictures up to the next key
// picture, so a stalled player costs a bounded amount of memory and never holds up the others,
// and plays on once it reads again; what all players hold together is the listener's account
// (OutputBudget), past whose half a player over its share drops its queued pictures down to the
// next key picture, or is closed when it holds nothing it can drop; one that reads nothing for
// the stall deadline is closed; a peer that sends commands and does not read the replies is read
// no more until it does; what peers may hold unfinished and how long they may take are bounded as
// RtmpLimits says.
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
#include "net/EpollReactor.h"
#include "net/OutputBudget.h"
#include "net/PictureGate.h"
#include "rtmp/FlvTagMaker.h"
#include "rtmp/RtmpConnection.h"
#include "rtmp/RtmpLimits.h"

namespace ravhost {

class RtmpServer {
public:
    // One publish point as the publishers see it.
    struct Stream {
        std::string name;
        MediaHeader header;
        std::mutex lock;  // guards the two configurations
        std::shared_ptr<const std::vector<uint8_t>> videoConfig;
        std::shared_ptr<const std::vector<uint8_t>> audioConfig;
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
    // Any thread: hands tags of the stream to its players.
    void Broadcast(const std::shared_ptr<Stream>& stream, const std::vector<FlvTag>& tags);
    // How many connections play the stream of that name; 0 for an unknown name.
    std::size_t PlayerCount(const std::string& name);
    // Any thread: what all connections hold waiting together.
    pelliton::OutputBudget& Outputs() { return m_outputs; }

private:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    struct Item {
        Bytes bytes;
        bool video;
        bool key;
        bool sequenceHeader;
    };
    // What queued bytes are to their connection.
    enum Role {
        CONTROL,  // status, metadata, decoder configuration: always sent
        REPLY,    // to the connection's own message, not shared with other players
        MEDIA,    // a picture or sound of the stream: a player past its share may drop it
    };
    // Bytes waiting for a player, with what they cost in memory.
    struct Queued {
        Bytes bytes;
        std::size_t cost;
        Role role;
    };
    struct Connection {
        uint64_t id = 0;
        int fd = -1;  // -1 once closed
        std::unique_ptr<RtmpConnection> protocol;
        std::deque<Queued> output;
        std::size_t headOffset = 0;
        std::size_t queued = 0;     // the cost of the output
        std::size_t replyCost = 0;  // of which its replies
        bool readPaused = false;    // its replies wait: its messages are not read meanwhile
        std::shared_ptr<Stream> stream;
        bool configSent = false;
        bool gotKey = false;
        pelliton::PictureGate gate;  // what it takes of the stream once past the output bound
        // Since when its output waits with the socket taking none of it.
        std::chrono::steady_clock::time_point stalledSince;
        bool closing = false;
        bool writeArmed = false;
        std::chrono::steady_clock::time_point since;  // accepted, or closing since
        // What the protocol held unfinished and the whole messages it had taken, at the last read.
        std::size_t unfinished = 0;
        uint64_t messages = 0;
        // Since when a whole message is awaited (while unfinished), and the last one came.
        std::chrono::steady_clock::time_point waitingSince;
        std::chrono::steady_clock::time_point lastMessage;  // or the connection was accepted
    };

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
    // `charged`: the listener's account took the bytes already.
    void Enqueue(Connection& connection, Bytes bytes, Role role = CONTROL, bool charged = false);
    // A player past its share of a pressed account drops its queued media down to the next key
    // picture; one that holds none it can drop is closed. False when it was closed.
    bool Shed(Connection& connection);
    // The connection's queue and the account give back what `cost` of its bytes held.
    void Unqueue(Connection& connection, std::size_t cost);
    void Flush(Connection& connection);
    // Whether the replies waiting for the connection, or for all of them, are past their bounds.
    bool RepliesOverBound(const Connection& connection) const;
    // Tells the loop which readiness the connection waits for now.
    void Watch(Connection& connection);
    // Closes the socket at once; the record goes at the next Reap.
    void Close(uint64_t id, const char* why);
    void Reap();
    void CloseExpired();
    std::shared_ptr<Stream> FindStream(const std::vector<std::string>& names);
    void PostIfRunning(std::function<void()> task);

    int m_port;
    std::string m_bindAddress;
    RtmpLimits m_limits;                // loop thread once running
    SendFn m_send;                      // loop thread once running
    std::size_t m_unfinishedTotal = 0;  // loop thread
    std::size_t m_replyTotal = 0;       // the cost of the replies waiting; loop thread
    pelliton::OutputBudget m_outputs;   // what all connections hold waiting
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
