// The fan-out without sockets: which client track gets which packet on which channel, how clear
// interleaved frames are gathered and shared, that an SRTP client never gets clear RTP, that what
// leads a picture is posted as that picture, and that a newly playing track waits for a key
// picture (with the parameter sets in front, its sequence numbers unbroken from there) and its
// audio for its video, each track told where it stands by a sender report before its first
// packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

#include "media/rtp/RtpPacket.h"
#include "proto/RtpFanout.h"

namespace pelliton {
namespace {

struct Post {
    std::vector<RVH_SessionId> connections;
    std::vector<uint8_t> bytes;
    PictureGate::Unit unit;
};

// The "$" frame at `at` carries RTCP (a sender report): packet types 200 to 204.
bool IsRtcpFrame(const uint8_t* bytes, std::size_t at)
{
    return bytes[at + 5] >= 200 && bytes[at + 5] <= 204;
}

// A packet of 100 bytes whose payload begins with `units`.
std::vector<uint8_t> Packet(int payloadType, bool marker, uint32_t timestamp, uint16_t sequence,
                            const std::vector<uint8_t>& units = {})
{
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, static_cast<uint8_t>(payloadType), marker, sequence, timestamp,
                           7);
    packet.insert(packet.end(), units.begin(), units.end());
    packet.resize(100, 0xAB);
    return packet;
}

std::unique_ptr<RtspClient> Client(RVH_SessionId connection, int track, int state, int channel)
{
    auto client = std::make_unique<RtspClient>();
    client->connection = connection;
    client->sessionId = "S" + std::to_string(connection);
    client->track = track;
    client->state = state;
    client->channel = channel;
    return client;
}

class Fanout : public ::testing::Test {
protected:
    Fanout()
        : m_fanout(
              [this](const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                     std::size_t size, const PictureGate::Unit& unit) {
                  // The reports that start each track are another test's matter.
                  if (!IsRtcpFrame(bytes, 0))
                      m_posts.push_back(
                          {connections, std::vector<uint8_t>(bytes, bytes + size), unit});
              },
              nullptr, [this] { return m_now; })
    {
    }

    void Deliver(const std::vector<uint8_t>& packet)
    {
        m_fanout.Deliver(packet.data(), packet.size(), 96, 0);
    }

    // The channel and payload type of each "$" frame posted to a connection, by channel, each
    // channel in the order posted.
    std::vector<std::pair<int, int>> Received(RVH_SessionId connection) const
    {
        std::vector<std::pair<int, int>> frames;
        for (const Post& post : m_posts) {
            if (std::find(post.connections.begin(), post.connections.end(), connection) ==
                post.connections.end())
                continue;
            for (std::size_t at = 0; at + 4 <= post.bytes.size();
                 at += 4 + (post.bytes[at + 2] << 8 | post.bytes[at + 3]))
                frames.emplace_back(post.bytes[at + 1], post.bytes[at + 5] & 0x7f);
        }
        std::stable_sort(frames.begin(), frames.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return frames;
    }

    RtcpSenderClock::Instant m_now = RtcpSenderClock::Instant::Now();
    std::vector<Post> m_posts;
    RtpFanout m_fanout;
};

TEST_F(Fanout, ClearInterleavedFramesAreSharedAndGatheredOverFortyMilliseconds)
{
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(2, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(3, 0, RTSP_CLIENT_READY, 0));  // set up, not playing
    m_fanout.Put(Client(4, 1, RTSP_CLIENT_PLAYING, 2));

    Deliver(Packet(96, false, 0, 1));
    Deliver(Packet(96, true, 0, 2));  // a frame of 0 ms: kept
    EXPECT_TRUE(m_posts.empty());
    Deliver(Packet(96, true, 3600, 3));  // 40 ms gathered: one write for both clients
    ASSERT_EQ(1u, m_posts.size());
    EXPECT_EQ((std::vector<RVH_SessionId>{1, 2}), m_posts[0].connections);
    ASSERT_EQ(3u * 104, m_posts[0].bytes.size());
    EXPECT_EQ((std::vector<uint8_t>{'$', 0, 0, 100, 0x80, 96}),
              std::vector<uint8_t>(m_posts[0].bytes.begin(), m_posts[0].bytes.begin() + 6));

    Deliver(Packet(0, false, 160, 1));  // audio leaves at once, to the audio track only
    ASSERT_EQ(2u, m_posts.size());
    EXPECT_EQ((std::vector<RVH_SessionId>{4}), m_posts[1].connections);
    EXPECT_EQ(2, m_posts[1].bytes[1]);

    Deliver(Packet(112, false, 7200, 4));  // a third payload type: video tracks, channel 4
    m_fanout.Flush();
    ASSERT_EQ(3u, m_posts.size());
    EXPECT_EQ(4, m_posts[2].bytes[1]);
    EXPECT_EQ((std::vector<RVH_SessionId>{1, 2}), m_posts[2].connections);

    EXPECT_EQ(1, m_fanout.SetState(3, "S3", RTSP_CLIENT_PLAYING));
    m_fanout.RemoveConnection(1);
    EXPECT_EQ(0, m_fanout.Remove(1, "S1"));
    Deliver(Packet(96, true, 20000, 5));
    m_fanout.Flush();
    EXPECT_EQ((std::vector<RVH_SessionId>{2, 3}), m_posts.back().connections);
}

// After the BYE a player ends its session (TEARDOWN) and then closes its connection: the end
// waits for the close, since the TEARDOWN's reply must still reach the player, and hands back
// for closing the connections still open when its bound passes.
TEST_F(Fanout, AfterTheByeTheEndWaitsForPlayersToCloseTheirConnections)
{
    const auto past = std::chrono::steady_clock::now();
    const auto far = past + std::chrono::seconds(60);
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(2, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(3, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.SayBye();
    EXPECT_EQ(1, m_fanout.Remove(1, "S1"));
    m_fanout.RemoveConnection(2);
    EXPECT_FALSE(m_fanout.WaitForByeTracksToLeave(past));
    m_fanout.RemoveConnection(1);
    EXPECT_FALSE(m_fanout.WaitForByeTracksToLeave(past));
    // The third never answers the BYE: its connection is the one left to close.
    EXPECT_EQ(std::vector<RVH_SessionId>{3}, m_fanout.RemoveAll());
    EXPECT_TRUE(m_fanout.WaitForByeTracksToLeave(far));

    m_fanout.Put(Client(4, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.SayBye();
    EXPECT_EQ(1, m_fanout.Remove(4, "S4"));
    EXPECT_FALSE(m_fanout.WaitForByeTracksToLeave(past));
    m_fanout.RemoveConnection(4);
    EXPECT_TRUE(m_fanout.WaitForByeTracksToLeave(far));
    EXPECT_TRUE(m_fanout.RemoveAll().empty());
}

TEST_F(Fanout, AudioArrivingMidFrameLosesNoGatheredVideo)
{
    // One connection with both tracks, and two connections that chose the same channel number
    // for different tracks.
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(1, 1, RTSP_CLIENT_PLAYING, 2));
    m_fanout.Put(Client(2, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(3, 1, RTSP_CLIENT_PLAYING, 0));

    Deliver(Packet(96, false, 0, 1));
    Deliver(Packet(0, false, 0, 1));    // audio while a frame is gathered
    Deliver(Packet(112, false, 0, 2));  // a third payload type too
    Deliver(Packet(96, true, 0, 2));
    Deliver(Packet(0, false, 160, 2));
    Deliver(Packet(96, true, 3600, 3));
    m_fanout.Flush();

    // Channels are separate streams: the order within each one is what counts.
    using Frames = std::vector<std::pair<int, int>>;
    EXPECT_EQ((Frames{{0, 96}, {0, 96}, {0, 96}, {2, 0}, {2, 0}, {4, 112}}), Received(1));
    EXPECT_EQ((Frames{{0, 96}, {0, 96}, {0, 96}, {4, 112}}), Received(2));
    EXPECT_EQ((Frames{{0, 0}, {0, 0}}), Received(3));
}

// A playing video track of the connection with SRTP of its own (SSRC 0x01020304, zero keys).
std::unique_ptr<RtspClient> SrtpClient(RVH_SessionId connection)
{
    auto client = Client(connection, 0, RTSP_CLIENT_PLAYING, 0);
    SrtpKeyBlock key{};
    key.ssrcKind = 1;
    key.ssrc = 0x01020304;
    key.services = 3;
    key.cipherType = 1;
    key.authType = 3;
    client->srtp = std::make_unique<SrtpProtector>();
    EXPECT_TRUE(client->srtp->Init(key));
    client->ssrc = key.ssrc;
    return client;
}

TEST_F(Fanout, AnSrtpClientGetsItsOwnProtectedCopyAndNothingClear)
{
    m_fanout.Put(SrtpClient(9));

    const std::vector<uint8_t> packet = Packet(96, false, 0, 1);
    Deliver(packet);
    ASSERT_EQ(1u, m_posts.size());
    const std::vector<uint8_t>& frame = m_posts[0].bytes;
    ASSERT_EQ(4u + 110, frame.size());  // the 10-byte tag
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 4}),
              std::vector<uint8_t>(frame.begin() + 12, frame.begin() + 16));
    EXPECT_NE(packet[20], frame[24]);  // the payload is encrypted

    Deliver(Packet(112, false, 0, 2));  // never protected, so never sent
    Deliver(packet);                    // the same index again: refused by the replay check
    EXPECT_EQ(1u, m_posts.size());
}

const std::vector<uint8_t> kSlice = {0x41};
const std::vector<uint8_t> kIdrStart = {0x7c, 0x85};
const std::vector<uint8_t> kIdrEnd = {0x7c, 0x45};
const std::vector<uint8_t> kSps = {0x67, 0x42};
const std::vector<uint8_t> kPps = {0x68, 0xce};
const std::vector<uint8_t> kDelimiter = {0x09, 0xf0};

// What comes between a picture's delimiter and its first slice.
enum class Between { NOTHING, SOUND, REPORT };

struct LedPictures {
    const char* name;
    bool srtp;  // a connection in clear (its postings gathered) or with SRTP (one per packet)
    Between between;
};

void PrintTo(const LedPictures& row, std::ostream* out)
{
    *out << row.name;
}

class FanoutOfLedPictures : public Fanout, public ::testing::WithParamInterface<LedPictures> {};

// What leads a picture goes out labelled as the picture, so that a connection that lost a picture
// gets none of the pictures after it up to a key picture, not even their delimiters (PictureGate):
// a sound packet or a sender report falling due between the delimiter and the slice sends
// neither on alone.
TEST_P(FanoutOfLedPictures, WhatLeadsAPictureIsPostedAsThatPicture)
{
    m_fanout.SetVideo(NalFormat::H264, VideoParameterSets{});
    m_fanout.Put(GetParam().srtp ? SrtpClient(1) : Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    uint16_t sequence = 1;
    for (const auto& units : {kSps, kPps, kIdrStart})
        Deliver(Packet(96, false, 0, sequence++, units));
    Deliver(Packet(96, true, 0, sequence++, kIdrEnd));
    // Two pictures 40 ms apart, each a delimiter, then its slice.
    for (uint32_t time : {3600u, 7200u}) {
        Deliver(Packet(96, false, time, sequence++, kDelimiter));
        if (GetParam().between == Between::SOUND)
            Deliver(Packet(0, false, time, sequence));
        if (GetParam().between == Between::REPORT)
            m_now.steady += std::chrono::seconds(1);
        Deliver(Packet(96, true, time, sequence++, kSlice));
    }
    m_fanout.Flush();
    // Each picture's packets, its delimiter among them, travel in one posting.
    std::map<uint32_t, std::set<std::size_t>> postingsOf;
    for (std::size_t i = 0; i < m_posts.size(); ++i) {
        const std::vector<uint8_t>& bytes = m_posts[i].bytes;
        for (std::size_t at = 0; at + 12 <= bytes.size();
             at += 4 + (bytes[at + 2] << 8 | bytes[at + 3]))
            postingsOf[static_cast<uint32_t>(bytes[at + 8] << 24 | bytes[at + 9] << 16 |
                                             bytes[at + 10] << 8 | bytes[at + 11])]
                .insert(i);
    }
    EXPECT_EQ(1u, postingsOf[3600].size());
    EXPECT_EQ(1u, postingsOf[7200].size());
    int later = 0;
    for (const Post& post : m_posts) {
        // The RTP time of the posting's first packet, in the clear with SRTP too.
        const uint32_t time = static_cast<uint32_t>(post.bytes[8] << 24 | post.bytes[9] << 16 |
                                                    post.bytes[10] << 8 | post.bytes[11]);
        if (time == 0)
            continue;
        ++later;
        // As its own picture, never as the key picture posted ahead of a delimiter held back.
        EXPECT_EQ(PictureGate::PICTURE, post.unit.kind) << time;
        EXPECT_FALSE(post.unit.key) << time;
        EXPECT_FALSE(post.unit.continues) << time;
    }
    EXPECT_GE(later, 1);
}

INSTANTIATE_TEST_SUITE_P(Fanout, FanoutOfLedPictures,
                         ::testing::Values(LedPictures{"Clear", false, Between::NOTHING},
                                           LedPictures{"ClearSoundBetween", false, Between::SOUND},
                                           LedPictures{"ClearReportBetween", false,
                                                       Between::REPORT},
                                           LedPictures{"Srtp", true, Between::NOTHING},
                                           LedPictures{"SrtpSoundBetween", true, Between::SOUND},
                                           LedPictures{"SrtpReportBetween", true, Between::REPORT}),
                         [](const auto& info) { return info.param.name; });

// A packet as a connection received it.
struct Got {
    int channel;
    int sequence;
    int firstByte;  // of the payload
    bool operator==(const Got& other) const
    {
        return channel == other.channel && sequence == other.sequence &&
               firstByte == other.firstByte;
    }
};

void PrintTo(const Got& got, std::ostream* out)
{
    *out << "{" << got.channel << ", " << got.sequence << ", " << got.firstByte << "}";
}

class FanoutStart : public ::testing::Test {
protected:
    FanoutStart()
        : m_fanout(
              [this](const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                     std::size_t size, const PictureGate::Unit&) {
                  // Writing media to a connection that pushes back holds the host's thread.
                  if (!IsRtcpFrame(bytes, 0))
                      Advance(m_postDelay);
                  Record(connections, bytes, size);
              },
              nullptr, [this] { return m_now; })
    {
        VideoParameterSets sets;
        sets.sps = {0x67, 0x42, 0x00, 0x1e};
        sets.pps = {0x68, 0xce};
        m_fanout.SetVideo(NalFormat::H264, sets);
    }

    void Advance(std::chrono::microseconds by)
    {
        m_now.steady += by;
        m_now.wall += by;
    }

    // Runs the clock on to `sinceStart`, unless it is past that already.
    void AtLeast(std::chrono::microseconds sinceStart)
    {
        const auto behind = m_start.steady + sinceStart - m_now.steady;
        if (behind.count() > 0)
            Advance(std::chrono::duration_cast<std::chrono::microseconds>(behind));
    }

    void Record(const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                std::size_t size)
    {
        for (RVH_SessionId connection : connections) {
            std::vector<uint8_t>& media = m_received[connection];
            for (std::size_t at = 0; at + 4 <= size;
                 at += 4 + (bytes[at + 2] << 8 | bytes[at + 3])) {
                const std::size_t end = at + 4 + (bytes[at + 2] << 8 | bytes[at + 3]);
                if (IsRtcpFrame(bytes, at))
                    m_reports[connection].push_back(
                        {bytes[at + 1], CountFrames(media, bytes[at + 1] - 1),
                         ReadU32(bytes + at + 20), ReadNtp(bytes + at + 12)});
                else
                    media.insert(media.end(), bytes + at, bytes + end);
            }
        }
    }

    void Video(bool marker, uint32_t timestamp, const std::vector<uint8_t>& units)
    {
        const auto packet = Packet(96, marker, timestamp, m_videoSequence++, units);
        m_fanout.Deliver(packet.data(), packet.size(), 96, 0);
    }

    void Audio(uint32_t timestamp)
    {
        const auto packet = Packet(0, false, timestamp, m_audioSequence++);
        m_fanout.Deliver(packet.data(), packet.size(), 96, 0);
    }

    std::vector<Got> Received(RVH_SessionId connection)
    {
        m_fanout.Flush();
        std::vector<Got> got;
        const std::vector<uint8_t>& bytes = m_received[connection];
        for (std::size_t at = 0; at + 4 <= bytes.size();
             at += 4 + (bytes[at + 2] << 8 | bytes[at + 3]))
            got.push_back({bytes[at + 1], bytes[at + 6] << 8 | bytes[at + 7], bytes[at + 16]});
        return got;
    }

    std::map<RVH_SessionId, std::vector<uint8_t>> m_received;
    static int CountFrames(const std::vector<uint8_t>& bytes, int channel)
    {
        int count = 0;
        for (std::size_t at = 0; at + 4 <= bytes.size();
             at += 4 + (bytes[at + 2] << 8 | bytes[at + 3]))
            count += bytes[at + 1] == channel ? 1 : 0;
        return count;
    }

    static uint32_t ReadU32(const uint8_t* p)
    {
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    // The NTP time of the report at `p`, in seconds.
    static double ReadNtp(const uint8_t* p) { return ReadU32(p) + ReadU32(p + 4) / 4294967296.0; }

    // Each report's channel, how many packets its track had got before it, and the RTP and
    // wall-clock times it ties.
    struct Report {
        int channel;
        int packetsBefore;
        uint32_t rtpTime;
        double ntpSeconds;
        bool operator==(const Report& other) const
        {
            return channel == other.channel && packetsBefore == other.packetsBefore;
        }
    };
    std::map<RVH_SessionId, std::vector<Report>> m_reports;
    const RtcpSenderClock::Instant m_start{
        RtcpSenderClock::Clock::time_point{} + std::chrono::hours(100),
        RtcpSenderClock::Wall{} + std::chrono::seconds(1700000000)};
    RtcpSenderClock::Instant m_now = m_start;
    std::chrono::microseconds m_postDelay{0};
    RtpFanout m_fanout;
    uint16_t m_videoSequence = 100;
    uint16_t m_audioSequence = 500;
};

TEST_F(FanoutStart, ALateTrackStartsAtTheNextKeyPictureWithTheSetsInFront)
{
    m_fanout.SetAudioClockRate(8000);
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    Video(true, 0, {0x65});  // 100: a whole key picture
    m_fanout.Put(Client(2, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(2, 1, RTSP_CLIENT_PLAYING, 2));
    Video(false, 3600, kSlice);     // 101, gathered and not yet sent
    Audio(0);                       // 500: audio waits for the session's video (20 ms a packet)
    Video(true, 3600, kIdrStart);   // 102: a second slice of the unit, not a start
    Video(false, 7200, kIdrStart);  // 103: the key picture
    Video(true, 7200, kIdrEnd);     // 104
    Audio(160);                     // 501
    Video(true, 10800, kSlice);     // 105

    // The track that plays on meanwhile misses nothing.
    std::vector<int> sequences;
    for (const Got& got : Received(1))
        sequences.push_back(got.sequence);
    EXPECT_EQ((std::vector<int>{99, 100, 101, 102, 103, 104, 105}), sequences);
    // Channels are separate streams: the order within each one is what counts.
    std::vector<Got> late = Received(2);
    std::stable_sort(late.begin(), late.end(),
                     [](const Got& a, const Got& b) { return a.channel < b.channel; });
    EXPECT_EQ((std::vector<Got>{
                  {0, 102, 0x78}, {0, 103, 0x7c}, {0, 104, 0x7c}, {0, 105, 0x41}, {2, 501, 0xAB}}),
              late);
    // Each of its tracks got a sender report on the channel after its own, ahead of its first
    // packet.
    const std::vector<Report>& reports = m_reports[2];
    ASSERT_EQ((std::vector<Report>{{1, 0, 0, 0}, {3, 0, 0, 0}}), reports);
    // Each names its track's first packet, no earlier (a player drops a report older than the
    // first packet it has), and both lie on one time line: the key picture 80 ms in, the sound
    // 20 ms in, whenever the packets were handed on.
    EXPECT_EQ(7200U, reports[0].rtpTime);
    EXPECT_EQ(160U, reports[1].rtpTime);
    EXPECT_NEAR(0.060, reports[0].ntpSeconds - reports[1].ntpSeconds, 0.010);
}

// Pictures that go out 5 ms after their time, G.711 sound 12 to 22 ms after its own, and every
// write of media held up 8 ms by a connection that pushes back, so that each kind's packets and
// reports leave late by amounts of their own: every report of either track, the first ones
// included, maps one wall instant to one media time.
TEST_F(FanoutStart, ReportsOfBothTracksMapOneWallInstantToOneMediaTime)
{
    using std::chrono::milliseconds;
    m_fanout.SetAudioClockRate(8000);
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    m_fanout.Put(Client(1, 1, RTSP_CLIENT_PLAYING, 2));
    m_postDelay = milliseconds(8);
    for (int ms = 0; ms < 5000; ms += 40) {
        AtLeast(milliseconds(ms + 5));
        Video(true, static_cast<uint32_t>(ms * 90), ms == 0 ? kIdrStart : kSlice);
        AtLeast(milliseconds(ms + 12 + ms / 40 % 3 * 5));
        Audio(static_cast<uint32_t>(ms * 8));
    }
    m_fanout.Flush();
    // The media time each report names for its wall instant (s, the offset of the two clocks).
    std::map<int, std::vector<double>> offsets;  // by channel: 1 video, 3 sound
    for (const Report& report : m_reports[1])
        offsets[report.channel].push_back(
            report.rtpTime / (report.channel == 1 ? 90000.0 : 8000.0) - report.ntpSeconds);
    ASSERT_GE(offsets[1].size(), 4U);
    ASSERT_GE(offsets[3].size(), 4U);
    for (const auto& [channel, each] : offsets) {
        for (const double offset : each)
            EXPECT_NEAR(offsets[1].front(), offset, 0.001) << "channel " << channel;
    }
}

TEST_F(FanoutStart, SetsInTheStreamOpenTheUnitAndAPausedTrackWaitsAgain)
{
    m_fanout.Put(Client(1, 0, RTSP_CLIENT_PLAYING, 0));
    Video(true, 0, kSlice);        // 100
    Video(false, 3600, kSps);      // 101: the unit starts with its own sets: nothing added
    Video(false, 3600, kPps);      // 102
    Video(true, 3600, kIdrStart);  // 103
    Video(true, 7200, kSlice);     // 104
    EXPECT_EQ((std::vector<Got>{{0, 101, 0x67}, {0, 102, 0x68}, {0, 103, 0x7c}, {0, 104, 0x41}}),
              Received(1));

    m_received.clear();
    EXPECT_EQ(1, m_fanout.SetState(1, "S1", RTSP_CLIENT_PAUSED));
    Video(true, 10800, kSlice);  // 105
    EXPECT_EQ(1, m_fanout.SetState(1, "S1", RTSP_CLIENT_PLAYING));
    Video(true, 14400, kSlice);     // 106: played again, the track waits for a key picture
    Video(true, 18000, kIdrStart);  // 107, without sets: the player has them already
    EXPECT_EQ((std::vector<Got>{{0, 107, 0x7c}}), Received(1));
}

TEST_F(FanoutStart, AnAudioOnlySessionStartsAtOnce)
{
    m_fanout.Put(Client(3, 1, RTSP_CLIENT_PLAYING, 2));  // a session without video
    Audio(0);
    EXPECT_EQ((std::vector<Got>{{2, 500, 0xAB}}), Received(3));
}

}  // namespace
}  // namespace pelliton
