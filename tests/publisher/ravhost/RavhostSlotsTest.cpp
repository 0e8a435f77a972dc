// RTSP and HLS through the server's C interface: the publisher's two RTSP paths and the HLS
// playlist of one stream pulled at the same time by ffmpeg, one address that keeps more
// connections than the server has places, peers that pipeline requests and never read the
// replies, a player stopped while it plays a high-rate stream, and a UDP player
// that reads promptly while large key pictures are paced out to it.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iostream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"
#include "PeerFlood.h"
#include "RavhostServerFixture.h"
#include "RtspTestClient.h"
#include "StalledSegmentReaders.h"
#include "TcpPlayer.h"
#include "TestEnv.h"
#include "UdpPicturePlayer.h"
#include "api/RavhostServer.h"

namespace ravhosttest {
namespace {

std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class RavhostSlots : public RavhostServerTest {
protected:
    static RVH_PUBLISH Publish(int32_t type, const TestStream& stream, const std::string& name)
    {
        RVH_PUBLISH publish = StartedPublish(type, stream, name);
        EXPECT_NE(nullptr, publish);
        return publish;
    }

    std::string Describe(const std::string& path) const
    {
        testnet::LoopbackClient client(m_config.rtspPort);
        client.Send("DESCRIBE " + RtspUrl(path) + " RTSP/1.0\r\nCSeq: 2\r\n\r\n");
        return client.ReceiveReply(30000);
    }

    // The reply to a GET of `path` on the HLS port.
    std::string Get(const std::string& path) const
    {
        testnet::LoopbackClient client(m_config.httpPort);
        client.Send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        return client.ReceiveReply(30000);
    }

    int ListedSegments(const std::string& name) const
    {
        testnet::LoopbackClient client(m_config.httpPort);
        client.Send("GET /" + name + ".m3u8 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        const std::string playlist = client.ReceiveReply(30000);
        int count = 0;
        for (std::size_t at = playlist.find("#EXTINF"); at != std::string::npos;
             at = playlist.find("#EXTINF", at + 1))
            ++count;
        return count;
    }
};

}  // namespace

TEST_F(RavhostSlots, RtspAndHlsOfOneStreamArePulledAtOnce)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH rtsp = Publish(RVH_PUBLISH_RTSP, stream, "cam");
    RVH_PUBLISH hls = Publish(RVH_PUBLISH_HLS, stream, "cam.m3u8");

    // Both forms of the publisher's RTSP URL describe the same stream; the bare name does not.
    for (const char* path : {"vod/cam", "live/cam"}) {
        const std::string reply = Describe(path);
        EXPECT_EQ(0u, reply.find("RTSP/1.0 200")) << reply;
        EXPECT_NE(std::string::npos, reply.find("H264/90000")) << reply;
        EXPECT_NE(std::string::npos, reply.find("PCMA/8000")) << reply;
    }
    EXPECT_EQ(0u, Describe("cam").find("RTSP/1.0 404")) << Describe("cam");

    auto rtspPlayer = std::async(std::launch::async, [&] {
        return FfmpegDecode(RtspUrl("live/cam"), "-rtsp_transport tcp");
    });
    ASSERT_TRUE(
        WaitFor([] { return ravhost::RavhostServer::Instance().RtspPlayRequests("cam") >= 1; }));
    auto pushRtsp = std::async(std::launch::async, [&] { return Push(rtsp, stream, 2.0); });
    EXPECT_TRUE(Push(hls, stream, 2.0));
    EXPECT_TRUE(pushRtsp.get());
    EXPECT_EQ(RVH_OK, RVH_StopPublish(hls));
    // HLS: the ended playlist decodes while the RTSP player still reads.
    const Decoded fromHls = FfmpegDecode(HlsUrl("cam"));
    EXPECT_GT(fromHls.video, 25);
    EXPECT_EQ(RVH_OK, RVH_StopPublish(rtsp));
    // The end of the server ends the RTSP player's stream.
    EXPECT_EQ(RVH_OK, RVH_Stop());
    const Decoded fromRtsp = rtspPlayer.get();
    // The player starts at a key frame that reaches it after its PLAY reply; the stream has one
    // a second.
    EXPECT_GE(fromRtsp.video, stream.videoFrames - 2 * 25);
    EXPECT_GT(fromRtsp.audio, 0);
}

TEST_F(RavhostSlots, AnEndedPublishEndsItsPlayersAtOnce)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    const struct {
        const char* name;
        int32_t type;
        const char* options;
    } cases[] = {
        {"rtspudp", RVH_PUBLISH_RTSP, "-rtsp_transport udp"},
        {"rtsptcp", RVH_PUBLISH_RTSP, "-rtsp_transport tcp"},
        {"rtmp", RVH_PUBLISH_RTMP, ""},
        {"hls", RVH_PUBLISH_HLS, ""},
    };
    auto& server = ravhost::RavhostServer::Instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        const bool hls = c.type == RVH_PUBLISH_HLS;
        RVH_PUBLISH publish = Publish(c.type, stream, hls ? name + ".m3u8" : name);
        // Half speed: the source is still going when the publish ends.
        auto pusher = std::async(std::launch::async, [&] { Push(publish, stream, 0.5); });
        const std::string url = c.type == RVH_PUBLISH_RTSP   ? RtspUrl("live/" + name)
                                : c.type == RVH_PUBLISH_RTMP ? RtmpUrl("live/" + name)
                                                             : HlsUrl(name);
        if (hls) {
            ASSERT_TRUE(WaitFor([&] { return ListedSegments(name) >= 1; }));
        }
        const std::string log = testing::TempDir() + name + "_player.log";
        std::remove(log.c_str());
        auto player = std::async(std::launch::async, [&] {
            return RunCommand("timeout 60 ffmpeg -v verbose -nostdin " + std::string(c.options) +
                              " -i '" + url + "' -f null - 2>" + log + "; echo exit=$?");
        });
        ASSERT_TRUE(WaitFor([&] {
            return c.type == RVH_PUBLISH_RTSP ? server.RtspPlayRequests(name) >= 1
                   : c.type == RVH_PUBLISH_RTMP
                       ? server.RtmpPlayerCount(name) == 1
                       : ReadText(log).find(".ts' for reading") != std::string::npos;
        }));
        // As the publisher ends a task whose source ended or that the user deleted.
        EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
        EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
        // Bounded generously for a loaded machine: a player that is not told waits a minute.
        EXPECT_EQ(std::future_status::ready, player.wait_for(std::chrono::seconds(10)));
        pusher.get();
        player.get();
        if (c.type == RVH_PUBLISH_RTSP) {
            EXPECT_EQ(0u, Describe("live/" + name).find("RTSP/1.0 404"));
        }
    }
}

TEST_F(RavhostSlots, AStoppedRtspPointAnswersNotFoundUntilItStartsAgain)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_RTSP, stream, "cam");
    EXPECT_EQ(0u, Describe("vod/cam").find("RTSP/1.0 200"));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    for (const char* path : {"vod/cam", "live/cam"})
        EXPECT_EQ(0u, Describe(path).find("RTSP/1.0 404")) << path;
    EXPECT_EQ(RVH_OK, RVH_StartPublish(publish));
    EXPECT_EQ(0u, Describe("live/cam").find("RTSP/1.0 200"));
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

// More connections from one address than the RTSP listener has places, each asking OPTIONS and
// nothing else, over and over: the address holds three quarters of the places, the rest of its
// connections are told the server is busy in RTSP's words, and a player from another address
// plays every picture.
TEST_F(RavhostSlots, APlayerIsServedWhileOneAddressKeepsMoreConnectionsThanPlacesAsking)
{
    constexpr int kCrowd = kMaxConnections + 5;
    constexpr int kHeld = kMaxConnections - kMaxConnections / 4;
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_RTSP, stream, "cam");
    std::vector<std::unique_ptr<testnet::LoopbackClient>> crowd;
    // The CSeq of each connection's last request, and what the server answered.
    const auto ask = [&](int i, int round) {
        const std::string cseq = std::to_string(i * 10 + round);
        crowd[static_cast<std::size_t>(i)]->Send("OPTIONS " + RtspUrl("live/cam") +
                                                 " RTSP/1.0\r\nCSeq: " + cseq + "\r\n\r\n");
        const std::string reply = crowd[static_cast<std::size_t>(i)]->ReceiveReply(30000);
        EXPECT_NE(std::string::npos, reply.find("\r\nCSeq: " + cseq + "\r\n")) << reply;
        return reply;
    };
    int served = 0;
    for (int i = 0; i < kCrowd; ++i) {
        crowd.push_back(
            std::make_unique<testnet::LoopbackClient>(m_config.rtspPort, 0, "127.0.0.2"));
        const std::string reply = ask(i, 0);
        if (reply.rfind("RTSP/1.0 200 ", 0) == 0) {
            ++served;
        } else {
            EXPECT_EQ(0u, reply.rfind("RTSP/1.0 503 Service Unavailable\r\n", 0)) << reply;
            EXPECT_NE(std::string::npos, reply.find("\r\nRetry-After: ")) << reply;
            EXPECT_TRUE(crowd.back()->ClosedByPeer(30000));
            crowd.back().reset();
        }
    }
    EXPECT_EQ(kHeld, served);
    // They keep asking.
    for (int i = 0; i < kCrowd; ++i) {
        if (crowd[static_cast<std::size_t>(i)]) {
            EXPECT_EQ(0u, ask(i, 1).rfind("RTSP/1.0 200 ", 0)) << i;
        }
    }

    std::unique_ptr<TcpPlayer> player = TcpPlayer::Make(RVH_PUBLISH_RTSP, m_config);
    ASSERT_TRUE(player->Start("cam"));
    auto everyPicture =
        std::async(std::launch::async, [&] { return player->GetsEveryPicture(stream); });
    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_TRUE(everyPicture.get());
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

// The HLS listener's places the same way: past its share, an address is told in HTTP's words to
// come back later.
TEST_F(RavhostSlots, AnAddressPastItsShareOfTheHlsListenerIsToldToComeBackLater)
{
    constexpr int kHeld = kMaxConnections - kMaxConnections / 4;
    const std::string request =
        "GET /none.m3u8 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: Keep-Alive\r\n\r\n";
    std::vector<std::unique_ptr<testnet::LoopbackClient>> crowd;
    for (int i = 0; i < kHeld; ++i) {
        crowd.push_back(
            std::make_unique<testnet::LoopbackClient>(m_config.httpPort, 0, "127.0.0.2"));
        crowd.back()->Send(request);
        ASSERT_EQ(0u, crowd.back()->ReceiveReply(30000).rfind("HTTP/1.1 404 ", 0)) << i;
    }
    testnet::LoopbackClient refused(m_config.httpPort, 0, "127.0.0.2");
    EXPECT_EQ("HTTP/1.1 503 Service Unavailable\r\nRetry-After: 5\r\nContent-Length: 0\r\n\r\n",
              refused.ReceiveReply(30000));
    EXPECT_TRUE(refused.ClosedByPeer(30000));
    EXPECT_EQ("HTTP/1.1 404 ", Get("/none.m3u8").substr(0, 13));
}

TEST_F(RavhostSlots, PeersPipeliningDescribeWithoutReadingCostBoundedMemory)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_RTSP, stream, "cam");
    ASSERT_EQ(0u, Describe("vod/cam").find("RTSP/1.0 200"));
    const std::string request = "DESCRIBE " + RtspUrl("vod/cam") + " RTSP/1.0\r\nCSeq: 2\r\n\r\n";
    const long rise = testnet::FloodRise(
        [this] {
            return std::make_unique<testnet::LoopbackClient>(m_config.rtspPort,
                                                             testnet::kFloodReceiveBuffer);
        },
        10, request, 100000);
    EXPECT_GE(rise, 0);
    EXPECT_LT(rise, 64 * 1024) << "KiB";
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

// A deleted point ends its playlist and stays served for the time it promised its players (twice
// its playlist's length, on the server's clock, which the test moves), then goes with its
// segments.
TEST_F(RavhostSlots, ADeletedHlsPointIsServedForItsPromisedTimeThenGoes)
{
    auto& server = ravhost::RavhostServer::Instance();
    auto now = std::make_shared<std::atomic<ravhost::DueTimer::TimePoint>>(
        std::chrono::steady_clock::now());
    server.SetHlsClock([now] { return now->load(); });
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), 0);
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_HLS, stream, "door.m3u8");
    // Half speed: the source is still going when the task is deleted.
    auto pusher = std::async(std::launch::async, [&] { Push(publish, stream, 0.5); });
    ASSERT_TRUE(WaitFor([&] { return ListedSegments("door") >= 1; }));
    const std::string log = testing::TempDir() + "door_gst.log";
    std::remove(log.c_str());
    auto player = std::async(std::launch::async, [&] {
        return RunCommand("timeout 60 stdbuf -oL gst-launch-1.0 souphttpsrc location='" +
                          HlsUrl("door") +
                          "' ! hlsdemux ! tsdemux ! h264parse ! avdec_h264 ! fakesink > " + log +
                          " 2>&1; echo exit=$?");
    });
    ASSERT_TRUE(WaitFor([&] { return ReadText(log).find("PREROLLED") != std::string::npos; }));
    // As the publisher deletes a task.
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
    const auto deleted = now->load();

    const std::string playlist = Get("/door.m3u8");
    EXPECT_EQ(0u, playlist.find("HTTP/1.1 200")) << playlist;
    EXPECT_NE(std::string::npos, playlist.find("#EXT-X-ENDLIST")) << playlist;
    std::vector<std::string> segments;
    double listedSeconds = 0;
    std::istringstream lines(playlist.substr(playlist.find("\r\n\r\n") + 4));
    for (std::string line; std::getline(lines, line);) {
        line.erase(line.find_last_not_of('\r') + 1);
        if (line.rfind("#EXTINF:", 0) == 0)
            listedSeconds += std::stod(line.substr(8));
        if (!line.empty() && line[0] != '#')
            segments.push_back("/" + line);
    }
    ASSERT_GE(segments.size(), 1u);
    // The status of each reply a player needs, in the order it reads them: the playlist names
    // the point for its segments.
    const auto statuses = [&] {
        std::string text = Get("/door.m3u8").substr(0, 12) + "\n";
        for (const std::string& segment : segments)
            text += Get(segment).substr(0, 12) + "\n";
        return text;
    };
    const auto each = [&](const std::string& status) {
        std::string text;
        for (std::size_t i = 0; i <= segments.size(); ++i)
            text += status + "\n";
        return text;
    };
    EXPECT_EQ(each("HTTP/1.1 200"), statuses());
    // GStreamer plays what is listed to its end: an end of stream, not an error.
    EXPECT_EQ(std::future_status::ready, player.wait_for(std::chrono::seconds(30)));
    pusher.get();
    EXPECT_NE(std::string::npos, player.get().find("exit=0")) << ReadText(log);

    const auto promised =
        std::chrono::milliseconds(static_cast<int64_t>(2 * listedSeconds * 1000 + 0.5));
    const auto margin = std::chrono::milliseconds(50);
    now->store(deleted + promised - margin);
    server.HlsClockMoved();
    EXPECT_EQ(each("HTTP/1.1 200"), statuses());
    now->store(deleted + promised + margin);
    server.HlsClockMoved();
    EXPECT_EQ(each("HTTP/1.1 404"), statuses());
}

TEST_F(RavhostSlots, PeersThatNeverReadHugeSegmentsCostBoundedMemory)
{
    // A 2 s segment of 50 pictures of 600 kB (a 240 Mbit/s stream, 30 MB as 10 s of 24 Mbit/s
    // make), cut by the 51st picture.
    const TestStream stream = MakeBigPictureStream(testenv::Fixture("h264.ps"), 53, 600 * 1000);
    ASSERT_FALSE(stream.packets.empty());
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_HLS, stream, "big.m3u8");
    ASSERT_TRUE(Push(publish, stream, 1000));
    ASSERT_TRUE(WaitFor([&] { return ListedSegments("big") > 0; }));
    const std::string segment = "/big.m3u8/segbig0.ts";
    testnet::LoopbackClient whole(m_config.httpPort);
    whole.Send("GET " + segment + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    ASSERT_GT(whole.ReceiveReply(30000).size(), 29u * 1000 * 1000);

    const testnet::StalledReaders readers =
        testnet::StallSegmentReaders(m_config.httpPort, segment, "/big.m3u8", 60);
    EXPECT_GE(readers.riseKiB, 0);
    EXPECT_LT(readers.riseKiB, 64 * 1024) << "KiB";
    EXPECT_EQ(0u, readers.playlistReply.find("HTTP/1.1 200")) << readers.playlistReply;
    EXPECT_NE(std::string::npos, readers.playlistReply.find("segbig0.ts"));
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

namespace {

// A video packet as ffprobe lists it.
struct ProbedPacket {
    long pts;
    long size;
    bool key;
};

// ffprobe listing the video packets it gets from an RTSP URL over TCP, as a player that stops
// and goes on: its process can be stopped and continued.
class ProbingPlayer {
public:
    explicit ProbingPlayer(const std::string& url)
        : m_pipe(popen(("echo $$; exec timeout -s KILL 60 ffprobe -v error -rtsp_transport tcp "
                        "-select_streams v -show_entries packet=pts,size,flags -of csv=p=0 '" +
                        url + "' 2>/dev/null")
                           .c_str(),
                       "r"))
    {
        char line[64] = {};
        if (m_pipe != nullptr && fgets(line, sizeof line, m_pipe) != nullptr)
            m_pid = static_cast<pid_t>(std::atol(line));
    }
    ~ProbingPlayer()
    {
        if (m_pipe != nullptr)
            pclose(m_pipe);
    }
    ProbingPlayer(const ProbingPlayer&) = delete;
    ProbingPlayer& operator=(const ProbingPlayer&) = delete;

    // SIGSTOP, then SIGCONT: the player stops reading and goes on.
    void Signal(int signal) const
    {
        // timeout runs ffprobe in a group of its own, of which it is the leader.
        if (m_pid > 0)
            kill(-m_pid, signal);
    }
    // The packets it listed, once it ended.
    std::vector<ProbedPacket> Packets()
    {
        std::vector<ProbedPacket> packets;
        char line[256];
        while (m_pipe != nullptr && fgets(line, sizeof line, m_pipe) != nullptr) {
            ProbedPacket packet{};
            char flags[16] = {};
            if (std::sscanf(line, "%ld,%ld,%15s", &packet.pts, &packet.size, flags) == 3) {
                packet.key = flags[0] == 'K';
                packets.push_back(packet);
            }
        }
        return packets;
    }

private:
    FILE* m_pipe;
    pid_t m_pid = 0;
};

// ffprobe stopped with SIGSTOP for that long while it plays a 40 Mbit/s recording whose pictures
// are led by a delimiter. What it gets is measured against the stream itself: a second player
// reading beside it would be the measure only while a loaded machine let it keep up.
class RavhostStalledRtspPlayer : public RavhostSlots, public ::testing::WithParamInterface<int> {};

}  // namespace

TEST_P(RavhostStalledRtspPlayer, LosesWholePicturesAndPlaysOnFromAKeyPicture)
{
    const int stall = GetParam();
    // After the stall the stopped player has to take what waited for it while the stream goes
    // on: on a loaded machine that takes it a few seconds, and a stream that ended sooner ended
    // while it still lost pictures for being behind (its pictures were whole, its last ones
    // never queued).
    const int seconds = stall + 8;
    const pstest::PictureShape shape = pstest::DelimitedPictures();
    const TestStream stream = HighRateStream(seconds, shape);
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_RTSP, stream, "stall");
    ProbingPlayer stopped(RtspUrl("live/stall"));
    auto& server = ravhost::RavhostServer::Instance();
    ASSERT_TRUE(WaitFor([&] { return server.RtspPlayRequests("stall") >= 1; }));
    auto pusher = std::async(std::launch::async, [&] { return Push(publish, stream, 1.0); });
    // Stopped after its first second, as a player on a Wi-Fi link that drops out.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    stopped.Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::seconds(stall));
    stopped.Signal(SIGCONT);
    EXPECT_TRUE(pusher.get());
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));

    // The sizes of whole pictures, as the stream holds them. After a gap ffprobe may list the
    // first key picture without the parameter sets in front, which it already holds, or without
    // the delimiter before them.
    std::set<long> sizes;
    const long sets = static_cast<long>(stream.sps.size() + stream.pps.size());
    const long delimiter = 6;
    for (const pstest::Packet& picture : pstest::HighRatePictures(seconds, shape).packets) {
        const long size = static_cast<long>(picture.data.size());
        sizes.insert({size, size - sets, size - sets - delimiter});
    }
    const std::vector<ProbedPacket> packets = stopped.Packets();
    ASSERT_FALSE(packets.empty());
    for (std::size_t i = 0; i < packets.size(); ++i) {
        // Whole: each picture one of the sizes the stream's pictures have.
        EXPECT_EQ(1u, sizes.count(packets[i].size)) << "picture " << i << ", " << packets[i].size;
        if (i > 0 && packets[i].pts - packets[i - 1].pts > 3600) {
            EXPECT_TRUE(packets[i].key) << "after a gap, picture " << i;
        }
    }
    // It played on to the end: ffprobe lists no packet for the first picture it gets over RTSP,
    // so its first is the stream's second.
    EXPECT_EQ((stream.videoFrames - 2) * 3600L, packets.back().pts - packets.front().pts);
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

INSTANTIATE_TEST_SUITE_P(RavhostSlots, RavhostStalledRtspPlayer, ::testing::Values(3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

}  // namespace ravhosttest

namespace ravhosttest {
namespace {

class RavhostUdpKeyPictures : public RavhostSlots,
                              public ::testing::WithParamInterface<testnet::KeyPictureRow> {};

}  // namespace

TEST_P(RavhostUdpKeyPictures, APromptPlayerGetsMostPicturesWhole)
{
    const TestStream stream =
        HighRateStream(testnet::kKeyPictureSeconds, testnet::KeyPictureShape(GetParam()));
    RVH_PUBLISH publish = Publish(RVH_PUBLISH_RTSP, stream, "keys");
    std::vector<std::vector<uint8_t>> sent;
    for (const Packet& packet : stream.packets)
        sent.push_back(packet.bytes);
    testnet::UdpPicturePlayer player;
    ASSERT_NE(0, player.Port());
    pellitonhost::RtspTestClient client(m_config.rtspPort);
    const pellitonhost::RtspReply setup =
        client.Request("SETUP", RtspUrl("live/keys/trackID=0"),
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(player.Port()) +
                           "-" + std::to_string(player.Port() + 1) + "\r\n");
    ASSERT_EQ(200, setup.status);
    const std::string session =
        setup.Header("Session").substr(0, setup.Header("Session").find(';'));
    ASSERT_EQ(200,
              client.Request("PLAY", RtspUrl("live/keys/"), "Session: " + session + "\r\n").status);
    player.Start(sent.back());
    EXPECT_TRUE(Push(publish, stream, 1.0));
    const int whole = testnet::WholePictures(sent, player.Received());
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
    std::cout << GetParam().name << ": " << whole << " of " << stream.videoFrames
              << " pictures whole\n";
    EXPECT_GE(whole, testnet::kMostPicturesWhole) << "of " << stream.videoFrames;
}

INSTANTIATE_TEST_SUITE_P(RavhostSlots, RavhostUdpKeyPictures,
                         ::testing::ValuesIn(testnet::kKeyPictureRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ravhosttest
