// Sends the media of UDP client tracks on a thread of its own, so that the host pushing packets
// never waits for a socket, however many players there are: the source keeps its pace and a
// player that falls behind loses pictures. What waits for each track, and which units of it a
// track that falls behind gives up or never takes, is the rule of every connection's output
// (ConnectionOutput), as for a player over TCP: whole units (see RtpUnit) only, none after a
// lost picture up to a key picture, on the listener's account. The thread takes a track's units
// from its queue one at a time, as a TCP connection's socket takes bytes: the unit it has taken
// leaves whole, and a socket that is full keeps the rest of it for the next pass while what
// waits behind it ages. Media leaves each track at a pace, a few times the stream's own rate,
// never in a burst larger than a receiver's usual socket buffer takes: a 400 KB key picture
// spreads over most of its frame interval instead of overrunning the player's buffer at once. An
// encrypting track's packets are protected here, by the one thread that sends them. Owned by one
// publish's fan-out; its thread is started by the constructor and stopped and joined by the
// destructor only.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/ConnectionOutput.h"
#include "net/OutputBudget.h"
#include "proto/RtpUnit.h"
#include "proto/RtspClient.h"

namespace pelliton {

class UdpSender {
public:
    // Sends one packet of a unit to the track's player (RTCP for a BYE). The socket's own
    // sending unless a test gives another.
    using SendFn =
        std::function<UdpSend(RtspClient& track, const RtpUnit& unit, std::size_t packet)>;
    // Where the queues read the time (tests give their own clock).
    using NowFn = std::function<std::chrono::steady_clock::time_point()>;
    // The most media a track sends at once: a third of Linux's default receive buffer (which
    // counts each datagram at about twice its size). The tracks of one address share it, so
    // that a thread that cannot keep up with every track serves each address alike: players
    // that never read, however many of them one address sets up, take no more of it than the
    // one player of another address.
    static constexpr std::size_t kBurstBytes = 32 * 1024;
    // The pace of a track: half as much again as the stream's rate over the last second, which
    // spreads a large key picture over about its frame interval, and no less than the floor
    // (64 Mbit/s), at which a stream starts before its rate is known.
    static constexpr uint64_t kPaceFloor = 8 * 1024 * 1024;

    // `account`: the listener's, which counts what the tracks hold queued and gives the rule of
    // their queues; none: not counted, the rule's defaults.
    explicit UdpSender(SendFn send = nullptr, uint64_t paceFloor = kPaceFloor,
                       std::shared_ptr<OutputBudget> account = nullptr, NowFn now = nullptr);
    // Sends the BYEs still queued, without waiting on a full socket, drops the media still
    // queued (the publish has ended) and ends the thread.
    ~UdpSender();
    UdpSender(const UdpSender&) = delete;
    UdpSender& operator=(const UdpSender&) = delete;

    // The track's socket, SRTP state and SSRC are set and stay as they are from now on.
    void Add(std::shared_ptr<RtspClient> track);
    // The track takes nothing more; it leaves (closing its socket) once its queue is sent.
    void Release(const RtspClient* track);
    // Queues the unit to each track, or drops a picture or sound packet for a track without
    // room for it.
    void Queue(const std::vector<const RtspClient*>& tracks,
               const std::shared_ptr<const RtpUnit>& unit);
    // How often the thread looks for what the players sent to their ports.
    static constexpr std::chrono::seconds kListenInterval{1};

    // The tracks whose player has gone (its port refused a packet) since the last call: they
    // take nothing more and hold nothing queued; each is named once.
    std::vector<const RtspClient*> TakeGone();

private:
    using Unit = std::shared_ptr<const RtpUnit>;
    struct Track {
        std::shared_ptr<RtspClient> client;
        // Under the lock:
        ConnectionOutput<Unit> output;  // what waits, not yet taken by the thread
        bool released = false;
        bool gone = false;  // its player's port refused a packet: it takes nothing more
        // The thread's own: the units taken from the queue and not yet sent whole (one, or on
        // the last pass the BYEs that were queued).
        std::deque<Unit> sending;
        std::size_t nextPacket = 0;  // of the first unit in `sending`
        bool refused = false;        // a packet to it was refused
        // Media bytes it may send now, the most it may gather (its address's share of
        // kBurstBytes), and when they were last topped up.
        double credit = kBurstBytes;
        double burst = kBurstBytes;
        std::chrono::steady_clock::time_point credited = std::chrono::steady_clock::now();
    };

    void Run();
    // The queue's clock, in milliseconds.
    int64_t NowMillis() const;
    // The tracks with something to send or to settle.
    std::vector<Track*> BusyTracks();
    // Takes the next unit of the track's queue into its sending list; whether there was one.
    bool TakeNext(Track& track);
    // The last pass: the media still queued is dropped, the BYEs are sent.
    void KeepByesOnly(Track& track);
    // Sends the track's units; whether its socket is full, and (moved earlier when sooner) when
    // its pace lets it send again.
    void SendTrack(Track& track, bool* full, std::chrono::steady_clock::time_point* due);
    // Whether the track's pace lets the media packet go now; when not, `due` is moved to when
    // it will.
    bool Paced(Track& track, std::size_t size, std::chrono::steady_clock::time_point* due) const;
    // Counts a media unit queued into the stream's rate; under the lock.
    void MeasureRate(std::size_t size);
    // Ends the tracks whose port refused a packet and lets released tracks whose units are all
    // sent go.
    void Settle(const std::vector<Track*>& tracks);
    // Notes on each track whose player sent anything to its ports that it was heard from.
    void Listen();
    // The track's player has gone: what it holds goes and it takes nothing more; under the lock.
    void Drop(Track& track);
    static UdpSend SendToSocket(RtspClient& track, const RtpUnit& unit, std::size_t packet);

    SendFn m_send;
    const std::shared_ptr<OutputBudget> m_account;
    // What replies wait: the tracks queue none, the rule's interface asks for it.
    OutputBudget m_replies;
    const NowFn m_now;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<const RtspClient*, std::unique_ptr<Track>> m_tracks;
    std::unordered_map<std::string, int> m_addressTracks;  // the tracks of each address
    bool m_queued = false;                  // a unit came since the thread last took the queues
    std::vector<const RtspClient*> m_gone;  // gone and not yet named by TakeGone
    // The stream's media bytes counted since the measure began, under the lock; the pace.
    std::size_t m_measured = 0;
    std::chrono::steady_clock::time_point m_measureSince = std::chrono::steady_clock::now();
    const uint64_t m_paceFloor;
    std::atomic<uint64_t> m_pace;  // bytes a second
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace pelliton
