// Sends the media of UDP client tracks on a thread of its own, so that the host pushing packets
// never waits for a socket, however many players there are: the source keeps its pace and a
// player that falls behind loses pictures. Each track has a bounded queue of whole units (see
// RtpUnit); which of them a track without room takes, its PictureGate decides. A socket that is
// full keeps the rest of its unit for the next pass. An encrypting track's packets are
// protected here, by the one thread that sends them. Owned by one publish's fan-out; its thread
// is started by the constructor and stopped and joined by the destructor only.
#pragma once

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
    // What one track may have waiting: about a second of a 4 Mbit/s stream.
    static constexpr std::size_t kQueueBytes = 512 * 1024;

    explicit UdpSender(SendFn send = nullptr);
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

private:
    struct Track {
        std::shared_ptr<RtspClient> client;
        // Under the lock:
        std::deque<std::shared_ptr<const RtpUnit>> queued;
        std::size_t queuedBytes = 0;  // queued and not yet sent by the thread
        PictureGate gate;
        bool released = false;
        // The thread's own:
        std::deque<std::shared_ptr<const RtpUnit>> sending;
        std::size_t nextPacket = 0;  // of the first unit in `sending`
    };

    void Run();
    // Puts the unit at the end of the track's queue; under the lock.
    static void Push(Track& track, const std::shared_ptr<const RtpUnit>& unit);
    // Moves each track's queue into its sending list; the tracks with something to send.
    std::vector<Track*> TakeQueues();
    // The last pass: the media still queued is dropped.
    static void KeepByesOnly(Track& track);
    // Sends the track's units; the bytes of the units finished, and whether its socket is full.
    std::size_t SendTrack(Track& track, bool* full);
    // Gives back the bytes sent and lets released tracks whose units are all sent go.
    void Settle(const std::vector<std::pair<Track*, std::size_t>>& sent);
    static UdpSend SendToSocket(RtspClient& track, const RtpUnit& unit, std::size_t packet);

    SendFn m_send;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::unordered_map<const RtspClient*, std::unique_ptr<Track>> m_tracks;
    bool m_queued = false;  // a unit came since the thread last took the queues
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is in place
};

}  // namespace pelliton
