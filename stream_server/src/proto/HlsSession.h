// The publish session of an HLS server: the host's stream goes through a Morvex transform to
// transport stream chunks, which are cut into segments at key frames; segment buffers hold the
// three listed segments, the one filling and those that left the playlist a short while ago, and a
// sliding playlist lists the closed ones. Nothing touches disk. The host's thread feeds it under
// the slot lock; the transform's thread delivers chunks; the HTTP workers read the playlist and
// closed segments under the slot's session lock.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Morvex.h"
#include "proto/LivePlaylist.h"
#include "proto/OneOriginReports.h"
#include "proto/SegmentCutter.h"
#include "publish/IPublishSession.h"
#include "util/RVH_Clock.h"
#include "util/RVH_SharedBytes.h"

namespace pelliton {

class HlsSession : public IPublishSession {
public:
    // A segment that reaches this size without a key frame stops growing; later chunks are dropped
    // until the next cut.
    static constexpr std::size_t kMaxSegmentBytes = 32 * 1024 * 1024;

    // `clock` tells when a segment that left the playlist may go (tests move it).
    explicit HlsSession(RVH_ClockFn clock = RVH_MonotonicClock) : m_clock(std::move(clock)) {}
    ~HlsSession() override;

    PelError Init(const PelPublishInfo* info) override;
    int SetIndex(int32_t index) override;
    int GetName(const char** name) override;
    PelError Start() override;
    PelError Stop() override;
    PelError InputData(int32_t dataType, const uint8_t* data, int32_t length) override;
    PelError SetParam(int32_t type, const void* body, int32_t size) override;
    PelError SetMsgCallBack(RvhPublishMsgCallback callback, void* user) override;

    // The transform's callback; the user value is the session.
    static int OnPacket(MorvexDetailData* packet, void* user);

    std::string RenderPlaylist() { return m_playlist.Render(); }
    // The closed segment of that name, listed or left the playlist a short while ago, shared
    // with every request that sends it; null when none is held.
    RVH_SharedBytes FindSegment(const std::string& name);
    int SegmentSeconds() const { return m_segmentSeconds; }
    // Once the stream ended: how long a player that read the ended playlist just now may still
    // fetch what it lists, playing the segments before in real time (twice the playlist's
    // duration, as a segment that leaves the playlist stays for its own and the playlist's).
    uint32_t ServedAfterEndMs();

private:
    struct SegmentBuffer {
        // Replaced, never cleared, when the buffer takes a new segment: requests still sending
        // the old bytes hold them until they are done, and they go back then.
        std::shared_ptr<std::vector<uint8_t>> data;
        int state = 0;  // 0 free, 1 filling, 2 listed, 3 left the playlist and still served
        std::string name;
        uint32_t durationMs = 0;
        uint32_t longestPlaylistMs = 0;  // of the playlists that listed it
        int64_t keptUntilMs = 0;         // state 3: served up to then
    };

    void Segment(const MorvexDetailData& packet);
    // Closes the filling segment and makes the next buffer of the ring the filling one.
    void Cut(uint32_t durationMs, bool discontinuity);
    // The stream stopped: its last segment is closed and listed, and the playlist ends.
    void EndStream();
    // A free buffer for the next segment, made free from an expired one or added; under the
    // segment lock.
    int TakeBuffer();
    // Fresh bytes for a filling segment: the old ones may still be sent.
    static std::shared_ptr<std::vector<uint8_t>> NewSegmentData();
    int64_t NowMs() const;

    void* m_transform = nullptr;
    std::optional<OneOriginReports> m_reports;  // RTP input: how its tracks line up
    std::string m_name;
    int32_t m_nameBufferLength = 0;
    std::string m_prefix;
    int m_segmentCounter = 0;
    int m_segmentSeconds = 4;
    RVH_ClockFn m_clock;
    std::vector<SegmentBuffer> m_segments;
    std::deque<int> m_listed;  // the buffers of the listed segments, oldest first
    int m_filling = -1;        // only the transform's thread changes it while the transform runs
    SegmentCutter m_cutter;
    bool m_nextDiscontinuous = false;
    std::mutex m_segmentLock;  // guards the states and names of the segment buffers
    LivePlaylist m_playlist;
};

}  // namespace pelliton
