// Sends the media of UDP client tracks on a thread of its own, so that the host pushing packets
// never waits for a socket, however many players there are: the source keeps its pace and a
// player that falls behind loses pictures. Each track has a bounded queue of whole units (see
// RtpUnit); which of them a track without room takes, its PictureGate decides. The bound is what
// the pacing may hold back on top of a fixed allowance, so that a key picture paced out over
// several picture intervals leaves room for the pictures after it, while a track whose socket is
// full keeps the allowance alone. A socket that is full keeps the rest of its unit for the next
// pass. Media leaves each track at a pace, a few
// times the stream's own rate, never in a burst larger than a receiver's usual socket buffer
// takes: a 400 KB key picture spreads over most of its frame interval instead of overrunning
// the player's buffer at once. An encrypting track's packets are
// protected here, by the one thread that sends them. Owned by one publish's fan-out; its thread
// is started by the constructor and stopped and joined by the destructor only.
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
#include <thread>
#include <unordered_map>
#include <vector>

#include "net/OutputBudget.h"
#include "net/PictureGate.h"
#include "proto/RtpUnit.h"
#include "proto/RtspClient.h"

namespace pelliton {

class UdpSender {
public:
    // Sends one packet of a unit to the track's player (RTCP for a BYE). The socket's own
    // sending unless a test gives another.
    using SendFn =
        std::function<UdpSend(RtspClient& track, const RtpUnit& unit, std::size_t packet)>;
    // What one track may have waiting besides what the pacing holds back: about a second of a
    // 4 Mbit/s stream.
    static constexpr std::size_t kQueueBytes = 512 * 1024;
    // The most media a track sends at once: a third of Linux's default receive buffer (which
    // counts each datagram at about twice its size).
    static constexpr std::size_t kBurstBytes = 32 * 1024;
    // The pace of a track: half as much again as the stream's rate over the last second, which
    // spreads a large key picture over about its frame interval, and no less than the floor
    // (64 Mbit/s), at which a stream starts before its rate is known.
    static constexpr uint64_t kPaceFloor = 8 * 1024 * 1024;
    // The longest the pacing holds media back: a track that keeps its pace may have what its pace
    // sends in this time waiting on top of kQueueBytes (4 MiB at the floor).
    static constexpr std::chrono::milliseconds kMostPaced{500};

    // `account`: the listener's, which counts what the tracks hold queued; none: not counted.
    explicit UdpSender(SendFn send = nullptr, uint64_t paceFloor = kPaceFloor,
                       std::shared_ptr<OutputBudget> account = nullptr);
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
    struct Track {
        std::shared_ptr<RtspClient> client;
        // Under the lock:
        std::deque<std::shared_ptr<const RtpUnit>> queued;
        std::size_t queuedBytes = 0;  // queued and not yet sent by the thread
        PictureGate gate;
        bool released = false;
        bool gone = false;  // its player's port refused a packet: it takes nothing more
        // The thread's last pass over it ended at its pace or with everything sent, not at a
        // full socket: what it has waiting is what the pacing holds back.
        bool keepsPace = false;
        // The thread's own:
        std::deque<std::shared_ptr<const RtpUnit>> sending;
        std::size_t nextPacket = 0;  // of the first unit in `sending`
        bool refused = false;        // a packet to it was refused
        // Media bytes it may send now, and when they were last topped up.
        double credit = kBurstBytes;
        std::chrono::steady_clock::time_point credited = std::chrono::steady_clock::now();
    };

    void Run();
    // Puts the unit at the end of the track's queue; under the lock.
    static void Push(Track& track, const std::shared_ptr<const RtpUnit>& unit);
    // Moves each track's queue into its sending list; the tracks with something to send.
    std::vector<Track*> TakeQueues();
    // The last pass: the media still queued is dropped.
    static void KeepByesOnly(Track& track);
    // Sends the track's units; the bytes of the units finished, whether its socket is full, and
    // (moved earlier when sooner) when its pace lets it send again.
    std::size_t SendTrack(Track& track, bool* full, std::chrono::steady_clock::time_point* due);
    // Whether the track's pace lets the media packet go now; when not, `due` is moved to when
    // it will.
    bool Paced(Track& track, std::size_t size, std::chrono::steady_clock::time_point* due) const;
    // Counts a media unit queued into the stream's rate; under the lock.
    void MeasureRate(std::size_t size);
    // What one pass did to a track: the bytes of the units it finished, and whether it met a
    // full socket.
    struct Pass {
        Track* track;
        std::size_t sent;
        bool full;
    };
    // Gives back the bytes sent, notes which tracks keep their pace and lets released tracks
    // whose units are all sent go.
    void Settle(const std::vector<Pass>& passes);
    // Notes on each track whose player sent anything to its ports that it was heard from.
    void Listen();
    // The track's player has gone: what it holds goes and it takes nothing more; under the lock.
    void Drop(Track& track);
    static UdpSend SendToSocket(RtspClient& track, const RtpUnit& unit, std::size_t packet);

    SendFn m_send;
    const std::shared_ptr<OutputBudget> m_account;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<const RtspClient*, std::unique_ptr<Track>> m_tracks;
    bool m_queued = false;  // a unit came since the thread last took the queues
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
