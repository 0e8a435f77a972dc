// The fan-out without sockets: which client track gets which packet on which channel, how clear
// interleaved frames are gathered and shared, and that an SRTP client never gets clear RTP.
#include <gtest/gtest.h>

#include <algorithm>

#include "media/rtp/RtpPacket.h"
#include "proto/RtpFanout.h"

namespace pelliton {
namespace {

struct Post {
    std::vector<RVH_SessionId> connections;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> Packet(int payloadType, bool marker, uint32_t timestamp, uint16_t sequence)
{
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, static_cast<uint8_t>(payloadType), marker, sequence, timestamp,
                           7);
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
        : m_fanout([this](const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                          std::size_t size) {
              m_posts.push_back({connections, std::vector<uint8_t>(bytes, bytes + size)});
          })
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

TEST_F(Fanout, AnSrtpClientGetsItsOwnProtectedCopyAndNothingClear)
{
    auto client = Client(9, 0, RTSP_CLIENT_PLAYING, 0);
    SrtpKeyBlock key{};
    key.ssrcKind = 1;
    key.ssrc = 0x01020304;
    key.services = 3;
    key.cipherType = 1;
    key.authType = 3;
    client->srtp = std::make_unique<SrtpProtector>();
    ASSERT_TRUE(client->srtp->Init(key));
    client->ssrc = key.ssrc;
    m_fanout.Put(std::move(client));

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

}  // namespace
}  // namespace pelliton
