// The one server of the process behind the exports: its three protocol servers and the table of
// publish handles. Create and Destroy take the server lock exclusively; every other call shares
// it, so the servers cannot go away under a call. Calls on one publish are ordered by the
// publish's own lock, and a destroyed publish refuses every later call on its handle.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "Ravhost.h"
#include "rtmp/RtmpPublish.h"
#include "rtmp/RtmpServer.h"
#include "slots/SlotServer.h"

namespace ravhost {

class RavhostServer {
public:
    static RavhostServer& Instance();
    ~RavhostServer();

    int32_t Create(int32_t typeMask, const RvhServerConfig& config);
    int32_t Start(int32_t maxConnections);
    int32_t Stop();
    int32_t Destroy();

    RVH_PUBLISH CreatePublish(const RvhPublishInfo* info);
    int32_t SetPublishParam(RVH_PUBLISH handle, const RvhPublishParam* param);
    int32_t StartPublish(RVH_PUBLISH handle);
    int32_t InputData(RVH_PUBLISH handle, const void* data, int32_t length);
    int32_t StopPublish(RVH_PUBLISH handle);
    int32_t DestroyPublish(RVH_PUBLISH handle);

    // For tests and benchmarks: the players of an RTMP stream, the PLAY requests of an RTSP
    // stream, the RTMP server's bounds and its sending to sockets, and the time RTSP players have
    // to leave a point that stops while the server runs (this server's and the next ones').
    std::size_t RtmpPlayerCount(const std::string& name);
    int RtspPlayRequests(const std::string& name);
    void SetRtmpLimits(const RtmpLimits& limits);
    void SetRtmpSender(RtmpServer::SendFn send);
    void SetRtspFarewell(std::chrono::milliseconds farewell);
    // For tests: what the connections of the listener of that publish type hold together, until
    // Destroy; none for a type the server does not serve. The RTMP listener's bound is set with
    // its other bounds.
    pelliton::OutputBudget* Outputs(int32_t type);
    // For tests: the clock of this HLS server's ended points, and its timer's look at it once
    // the test has moved it.
    void SetHlsClock(DueTimer::Clock clock);
    void HlsClockMoved();

private:
    struct Publish {
        int32_t type = 0;
        int32_t slot = -1;                  // HLS and RTSP
        std::unique_ptr<RtmpPublish> rtmp;  // RTMP
        std::mutex lock;
        bool destroyed = false;
    };

    RavhostServer() = default;
    // Runs `call` on the live publish of the handle under its lock; the caller holds m_lock.
    template <typename Call>
    int32_t WithPublish(RVH_PUBLISH handle, Call call);
    SlotServer* Slots(int32_t type) const;
    int32_t DestroyLocked(Publish& publish);
    void StopServers();

    std::mutex m_controlLock;  // orders Create, Start, Stop and Destroy
    std::shared_mutex m_lock;  // exclusive while the servers are built or freed
    int32_t m_typeMask = 0;
    std::chrono::milliseconds m_rtspFarewell = SlotServer::kFarewell;  // under m_controlLock
    bool m_started = false;
    std::unique_ptr<SlotServer> m_hls;
    std::unique_ptr<SlotServer> m_rtsp;
    std::unique_ptr<RtmpServer> m_rtmp;
    std::mutex m_handlesLock;
    std::map<uintptr_t, std::shared_ptr<Publish>> m_publishes;
    uintptr_t m_nextHandle = 1;
};

}  // namespace ravhost
