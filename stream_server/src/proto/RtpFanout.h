// Sends each RTP packet that the host pushes to every playing client track of one publish:
// video packets to video tracks, audio packets to audio tracks, over UDP through the publish's
// UDP sender (whole pictures, on its own thread: the host never waits on the sending) or
// interleaved through the server's loop, each encrypting client with its own SRTP state. The
// interleaved frames of clear clients are shared by all of them and gathered over about 40 ms
// of video (whole frames, up to a marker bit), so that much media costs one write per
// connection; each posting says whether it opens a picture, a key picture or the rest of one, so
// that a connection that falls behind loses whole pictures (PictureGate). A track that starts
// playing waits for the next key picture of the video (with the description's parameter sets just
// ahead of it); audio waits for its session's video. Each clear track gets an RTCP sender report as
// it starts and every second after, so that its player lines the kinds up by their RTP times. When
// the server stops, each clear track gets an RTCP BYE after its media. The host's thread delivers;
// the RTSP methods add, change and remove clients; one lock guards the list. The UDP tracks'
// sockets and SRTP states are the sender thread's once a track is put here.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "proto/RtcpSenderClock.h"
#include "proto/RtpUnit.h"
#include "proto/RtpVideoStart.h"
#include "proto/RtspClient.h"
#include "proto/UdpSender.h"

namespace pelliton {

class RtpFanout {
public:
    // Queues interleaved bytes once for all the connections of the list; `unit` says what they
    // open.
    using PostFn =
        std::function<void(const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                           std::size_t size, const PictureGate::Unit& unit)>;

    // `udpSend` replaces the UDP tracks' socket sending, `now` the clocks, `udpPaceFloor` the
    // least pace of the UDP tracks (tests); `account`: the listener's, which counts what the UDP
    // tracks hold queued too.
    explicit RtpFanout(PostFn post, UdpSender::SendFn udpSend = nullptr,
                       RtcpSenderClock::NowFn now = nullptr,
                       uint64_t udpPaceFloor = UdpSender::kPaceFloor,
                       std::shared_ptr<OutputBudget> account = nullptr)
        : m_post(std::move(post)),
          m_account(std::move(account)),
          m_udpSend(std::move(udpSend)),
          m_udpPaceFloor(udpPaceFloor),
          m_now(now != nullptr ? std::move(now) : RtcpSenderClock::Instant::Now)
    {
    }

    // UDP tracks one publish sends to, and of them to one address: its one sending thread
    // serves every track in turn, so players that never read cost the others their share
    // however fast they are set up; past the bounds, players can still take the stream
    // interleaved in their connections.
    static constexpr int kMaxUdpTracks = 128;
    static constexpr int kMaxUdpTracksPerAddress = 16;

    // Adds the track, or replaces the one of the same connection, session and track number
    // (a repeated SETUP). A new UDP track past the bounds above is refused (false).
    bool Put(std::unique_ptr<RtspClient> client);
    // Sets the state of the tracks of one RTSP session; how many there were. Runs before (a
    // PLAY reply's sending), if given, in the same step: no packet reaches the tracks ahead of
    // what it sends.
    int SetState(RVH_SessionId connection, const std::string& sessionId, int state,
                 const std::function<void()>& before = nullptr);
    // The player of the RTSP session spoke (a request naming it): its UDP tracks live on.
    void Touch(RVH_SessionId connection, const std::string& sessionId);
    // Removes the tracks of one RTSP session; how many there were.
    int Remove(RVH_SessionId connection, const std::string& sessionId);
    void RemoveConnection(RVH_SessionId connection);
    // Whether the connection already has a track of this session (any track: -1).
    bool HasSession(RVH_SessionId connection, const std::string& sessionId, int track = -1);
    // How many tracks the connection holds here.
    int CountConnection(RVH_SessionId connection);

    // The video's unit format and the parameter sets of the stream's description.
    void SetVideo(NalFormat format, VideoParameterSets sets);
    // The RTP clock rate of the audio track, as the description names it.
    void SetAudioClockRate(uint32_t rate);
    // One packet from the host; payload types as the stream's description gives them.
    void Deliver(const uint8_t* packet, std::size_t size, int videoPayloadType,
                 int audioPayloadType);
    // Sends what is gathered now (the host stops publishing).
    void Flush();
    // Tells every clear track, after what is gathered for it, that its source has left
    // (RFC 3550 6.6), so that its player ends the stream once it has played what it received.
    void SayBye();
    // How many tracks a BYE reaches, and when the host's latest packet came.
    int CountByeTracks();
    std::chrono::steady_clock::time_point LastPacketTime();
    // Waits until the players of those tracks have left, the deadline passes or `cut` holds: a
    // player ends its session with TEARDOWN and then closes its connection, and one that finds
    // the connection closed under it reports an error. True when they all left. Whoever sets
    // `cut` calls WakeWaits after it.
    bool WaitForByeTracksToLeave(std::chrono::steady_clock::time_point deadline,
                                 const std::atomic<bool>* cut = nullptr);
    // The waits above look at their cut again.
    void WakeWaits();
    // Removes every track; the connections that held one or were told BYE and are still open,
    // each once.
    std::vector<RVH_SessionId> RemoveAll();

private:
    // What a packet is to the clients: their own track's payload type, or a third one that
    // video tracks take on channel 4.
    enum PacketKind { KIND_VIDEO, KIND_AUDIO, KIND_OTHER };
    // Starts the waiting video tracks when the packet begins a key picture, or the parameter
    // sets in front of one, as the first unit of its access unit; what the packet is to a
    // connection that falls behind: the start of a key picture, of another one, or a later part.
    PictureGate::Unit StartVideoTracks(const uint8_t* packet, std::size_t size);
    // Starts the waiting audio tracks whose session's video has started or has no video track,
    // with the packet of `timestamp`.
    void StartAudioTracks(uint32_t timestamp);
    // Tells a track that starts with the packet of `timestamp` where it stands: the report
    // names that packet's own time.
    void SendStartReport(RtspClient& client, uint32_t timestamp);
    // Sends a sender report to the track, over RTCP on UDP or on the channel after its own.
    void SendReport(RtspClient& client, const std::vector<uint8_t>& report);
    // Sends every started clear track of the kind its report when the last is a while ago.
    void ReportWhenDue(PacketKind kind, std::chrono::steady_clock::time_point now);
    // A parameter-set packet to one track alone, over its own transport (interleaved: on that
    // channel).
    void SendToOne(RtspClient& client, const uint8_t* packet, std::size_t size, int channel);
    // An encrypting interleaved client's own protected copy; one that `leads` a picture (a
    // delimiter, SEI) is posted with the picture's first packet.
    void SendProtected(RtspClient& client, const uint8_t* packet, std::size_t size, int channel,
                       const PictureGate::Unit& unit, bool leads = false);
    // Whether the gathered video is the rest of a picture begun in an earlier posting: it goes
    // out by itself once that picture ends, so that a picture's parts never lead on to another.
    bool GatheringPictureRest() const;
    // Adds the packet to what the UDP tracks get: a picture is queued to them whole once it
    // ends, a sound packet at once.
    void GatherForUdp(PacketKind kind, const uint8_t* packet, std::size_t size, uint32_t timestamp,
                      bool keyStart);
    // Queues the picture gathered so far to the UDP video tracks that take video now; `more`:
    // it is only a part, the rest of the picture follows.
    void EndUdpPicture(bool more = false);
    // Queues a unit to the UDP tracks that take packets of the kind now.
    void QueueToUdp(PacketKind kind, std::shared_ptr<const RtpUnit> unit);
    // The track goes from the list: its UDP part leaves once what is queued for it is sent.
    void Forget(const std::shared_ptr<RtspClient>& client);
    // Whether a new UDP track to `address` stays within the bounds.
    bool UdpTrackFits(const std::string& address) const;
    // Removes the UDP tracks whose players have gone: their ports refused the media, or they
    // were not heard from (a request, a report) within the session timeout.
    void RemoveLostUdpTracks(std::chrono::steady_clock::time_point now);
    // Removes the tracks for which `removed` holds; how many.
    int RemoveWhere(const std::function<bool(const RtspClient&)>& removed);
    // Appends the "$" frame of a packet to the bytes of a channel.
    static void AppendFrame(std::vector<uint8_t>& out, int channel, const uint8_t* packet,
                            std::size_t size);
    // Whether a flush holds back what leads a picture still to come, for that picture's
    // posting, or sends it too (the publish ends).
    enum class Leads { HOLD, SEND };
    // Posts the gathered frames of every channel to the clear clients that take it now.
    void FlushShared(Leads leads = Leads::HOLD);

    // The interleaved channel on which the client takes packets of that kind, or -1 when it
    // takes none.
    static int ChannelOf(const RtspClient& client, PacketKind kind);

    // The clear frames of one kind on one channel: clients choose their channels, so an audio
    // track of one client and a video track of another may share a channel number.
    struct SharedChannel {
        PacketKind kind;
        int channel;
        std::vector<uint8_t> frames;  // gathered "$" frames not yet posted
        uint64_t lastPacket;          // the number of the packet appended last
        PictureGate::Unit opens;      // what the frames open: their first picture packet's unit
        std::size_t leadBytes = 0;    // the last of them, leading a picture still to come
    };
    SharedChannel& Shared(PacketKind kind, int channel);

    PostFn m_post;
    std::shared_ptr<OutputBudget> m_account;
    UdpSender::SendFn m_udpSend;
    uint64_t m_udpPaceFloor;
    RtcpSenderClock::NowFn m_now;
    std::mutex m_lock;
    std::condition_variable m_removed;            // a track or a connection told BYE has gone
    std::vector<RVH_SessionId> m_byeConnections;  // told BYE and still open
    std::vector<std::shared_ptr<RtspClient>> m_clients;
    std::vector<SharedChannel> m_shared;  // only the pairs that clients take now: a few
    uint32_t m_sharedTimestamp = 0;       // RTP time of the first gathered packet
    std::size_t m_gathered = 0;           // packet bytes gathered since the last flush
    uint64_t m_packetCount = 0;           // packets delivered, numbering them from 1
    uint32_t m_lastSsrc[2] = {};          // of the latest video and audio packet, or 0
    std::chrono::steady_clock::time_point m_lastPacketTime;
    RtcpSenderClock m_senderClock;
    std::chrono::steady_clock::time_point m_lastReport[2];  // of video and audio
    NalFormat m_videoFormat = NalFormat::NONE;
    VideoParameterSets m_videoSets;
    // Where the video stands within its access unit: a new one begins after a marker bit or at a
    // new timestamp.
    bool m_unitEnded = true;
    uint32_t m_unitTimestamp = 0;
    bool m_pictureInUnit = false;  // a slice of the current access unit has gone by
    bool m_pictureOpened = false;  // so has its first parameter set or slice
    // The picture being gathered for the UDP tracks, and its time stamp.
    std::shared_ptr<RtpUnit> m_udpPicture = std::make_shared<RtpUnit>(RtpUnit::PICTURE);
    uint32_t m_udpPictureTimestamp = 0;
    // When RemoveLostUdpTracks last looked at the time since each player was heard from.
    std::chrono::steady_clock::time_point m_lastHeardCheck;
    // Made with the first UDP track; last, so that it stops first.
    std::unique_ptr<UdpSender> m_udpSender;
};

}  // namespace pelliton
