// RTMP peers that try to make the server hold memory or time: each is closed with the reason, what
// held peers and peers that flood commands without reading cost stays bounded, and a real player
// is still served next to them, and starts while they flood.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <ctime>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PeerFlood.h"
#include "RavhostRtmpFixture.h"
#include "RtmpClientKit.h"
#include "TestEnv.h"

namespace ravhosttest {
namespace {

using testnet::LoopbackClient;

std::vector<uint8_t> Be32(uint32_t value)
{
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

// A chunk with a full header (chunk stream 2 to 63) and `body` as its data.
std::vector<uint8_t> FullChunk(uint8_t chunkStream, uint8_t type, uint32_t length,
                               const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out = {chunkStream,
                                0,
                                0,
                                0,
                                static_cast<uint8_t>(length >> 16),
                                static_cast<uint8_t>(length >> 8),
                                static_cast<uint8_t>(length),
                                type,
                                0,
                                0,
                                0,
                                0};
    out.reserve(out.size() + body.size());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The port of the client's end of its connection.
int LocalPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return -1;
    return ntohs(address.sin_port);
}

std::vector<uint8_t> SetChunkSize(uint32_t size)
{
    return FullChunk(2, 1, 4, Be32(size));
}

// C2, a chunk size just under 64 KiB, then on each chunk stream the first chunk of a 64 KiB
// message: without a bound each connection would hold 4 MiB of partial messages.
std::vector<uint8_t> PartialMessagesOnEveryChunkStream()
{
    constexpr uint32_t kChunk = 65535;
    std::vector<uint8_t> bytes(1536, 0);
    const std::vector<uint8_t> size = SetChunkSize(kChunk);
    bytes.insert(bytes.end(), size.begin(), size.end());
    for (uint8_t chunkStream = 3; chunkStream < 3 + 61; ++chunkStream) {
        const std::vector<uint8_t> chunk =
            FullChunk(chunkStream, 18, 65536, std::vector<uint8_t>(kChunk, 'x'));
        bytes.insert(bytes.end(), chunk.begin(), chunk.end());
    }
    return bytes;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Lowers the process's descriptor limit and takes every descriptor under it but `spare`; all is
// given back when it goes.
class DescriptorsTaken {
public:
    explicit DescriptorsTaken(int spare)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = 256;
        setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = dup(0); fd >= 0; fd = dup(0))
            m_taken.push_back(fd);
        for (int i = 0; i < spare && !m_taken.empty(); ++i) {
            close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~DescriptorsTaken()
    {
        for (int fd : m_taken)
            close(fd);
        setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    DescriptorsTaken(const DescriptorsTaken&) = delete;
    DescriptorsTaken& operator=(const DescriptorsTaken&) = delete;

private:
    rlimit m_saved{};
    std::vector<int> m_taken;
};

class RavhostRtmpBounds : public RavhostRtmp {
protected:
    void SetUp() override
    {
        RavhostRtmp::SetUp();
        // Deadlines short enough for a test; the byte bounds are the server's own.
        ravhost::RtmpLimits limits;
        limits.messageDeadline = std::chrono::milliseconds(1000);
        SetLimits(limits);
    }
};

}  // namespace

TEST_F(RavhostRtmpBounds, HostilePeersAreClosedWithTheReason)
{
    const std::vector<uint8_t> c2(1536, 0);
    auto after = [&c2](std::vector<uint8_t> chunks) {
        chunks.insert(chunks.begin(), c2.begin(), c2.end());
        return chunks;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> afterHello;
        const char* logged;
    } cases[] = {
        {"message length past the bound", after(FullChunk(3, 20, 0x100000, {})),
         "message larger than allowed"},
        {"chunk size past any message length", after(SetChunkSize(0x1000000)),
         "chunk size out of range"},
        {"partial messages past the connection's bound", PartialMessagesOnEveryChunkStream(),
         "held too many unfinished bytes"},
        {"a message that never ends", after(FullChunk(3, 20, 100, std::vector<uint8_t>(10, 1))),
         "sent no whole message in time"},
        {"a handshake that never ends", std::vector<uint8_t>(700, 0),
         "sent no whole message in time"},
    };
    LogCapture capture;
    for (const auto& c : cases) {
        LoopbackClient client(m_config.rtmpPort);
        ASSERT_TRUE(Handshake(client)) << c.name;
        // The server may close before it took everything: the rest of the send then fails.
        client.Send(c.afterHello);
        EXPECT_TRUE(client.ClosedByPeer(kReadBoundMs)) << c.name;
        const std::string log = capture.Take();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << c.name << ": " << log;
    }
}

TEST_F(RavhostRtmpBounds, HeldPeersCostBoundedMemoryAndAPlayerIsStillServed)
{
    constexpr int kPeers = 32;
    const std::vector<uint8_t> bytes = PartialMessagesOnEveryChunkStream();
    // One copy for every peer: the test's own buffers stay out of the measure.
    const std::string attack(bytes.begin(), bytes.end());
    const long before = ProcessStatusKiB("VmRSS");
    ASSERT_GT(before, 0);
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.push_back(std::make_unique<LoopbackClient>(m_config.rtmpPort));
        ASSERT_TRUE(Handshake(*peers.back()));
        peers.back()->Send(attack);
    }
    for (auto& peer : peers)
        EXPECT_TRUE(peer->ClosedByPeer(kReadBoundMs));
    // Unbounded, these peers made the server hold 128 MiB; bounded, each is refused past 128 KiB.
    const long grown = ProcessStatusKiB("VmHWM") - before;
    EXPECT_LT(grown, 40 * 1024) << "KiB";

    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "good");
    auto player = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("good")); });
    ASSERT_TRUE(WaitFor([] { return Players("good") == 1; }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(stream.videoFrames, player.get().video);
}

TEST_F(RavhostRtmpBounds, PeersFloodingCommandsWithoutReadingCostBoundedMemory)
{
    const std::vector<uint8_t> connect = Command("connect", 1, "live");
    const std::string request(connect.begin(), connect.end());
    // Each connect is answered by four messages. Read on, such peers grew the server by 15 MB
    // each, and the memory stayed after they closed.
    const long rise = testnet::FloodRise(
        [this]() -> std::unique_ptr<LoopbackClient> {
            auto peer =
                std::make_unique<LoopbackClient>(m_config.rtmpPort, testnet::kFloodReceiveBuffer);
            const bool ready = Handshake(*peer) && peer->Send(std::vector<uint8_t>(1536, 0));
            return ready ? std::move(peer) : nullptr;
        },
        100, request, 30000);
    EXPECT_GE(rise, 0);
    EXPECT_LT(rise, 64 * 1024) << "KiB";
}

// 400 peers flood connect and never read while a player comes. Each of them once had the loop
// write some 2 000 answers into the kernel before its bound on replies held (new players got no
// handshake within ffmpeg's 10 s): until a connection plays, what it is sent stays within a small
// kernel queue and the few answers that may wait, whatever the timing. How soon the player starts
// is bench/rtmp_flood_bench's.
TEST_F(RavhostRtmpBounds, ANewPlayerStartsWhilePeersFloodConnectWithoutReading)
{
    // Before it plays, a peer is sent the handshake's reply and what the kernel's queues hold for
    // it, each doubled by the kernel: its own receive buffer and the server's 4 KiB send buffer
    // for a peer that does not play yet (a player's is far larger). The answers past those wait
    // in the server.
    constexpr std::size_t kPrePlaySendBuffer = 4 * 1024;
    constexpr std::size_t kMostBeforePlay =
        kHelloReply + 2 * (testnet::kFloodReceiveBuffer + kPrePlaySendBuffer);
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "good");
    const SentToPeers sent;
    const std::vector<uint8_t> connect = Command("connect", 1, "live");
    const std::string request(connect.begin(), connect.end());
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    for (int i = 0; i < 400; ++i) {
        peers.push_back(
            std::make_unique<LoopbackClient>(m_config.rtmpPort, testnet::kFloodReceiveBuffer));
        ASSERT_TRUE(Handshake(*peers.back()) && peers.back()->Send(std::vector<uint8_t>(1536, 0)))
            << i;
    }
    auto flood =
        std::async(std::launch::async, [&] { return testnet::Flood(peers, request, 30000); });
    auto player = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("good")); });
    ASSERT_TRUE(WaitFor([] { return Players("good") == 1; }, std::chrono::seconds(60)));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(stream.videoFrames, player.get().video);
    flood.get();
    for (std::size_t i = 0; i < peers.size(); ++i)
        EXPECT_LE(sent.To(LocalPort(peers[i]->fd())), kMostBeforePlay) << "peer " << i;
}

TEST_F(RavhostRtmpBounds, UnfinishedBytesOfAllConnectionsAreBounded)
{
    ravhost::RtmpLimits limits;
    limits.unfinishedBytes = 64 * 1024;
    limits.totalUnfinishedBytes = 150 * 1024;
    SetLimits(limits);
    // Each peer holds a 60 KiB partial message, within its own bound: only two fit in the total.
    std::vector<uint8_t> partial(1536, 0);
    const std::vector<uint8_t> size = SetChunkSize(65535);
    partial.insert(partial.end(), size.begin(), size.end());
    const std::vector<uint8_t> chunk = FullChunk(3, 18, 65535, std::vector<uint8_t>(60000, 'y'));
    partial.insert(partial.end(), chunk.begin(), chunk.end());
    LogCapture capture;
    std::vector<std::unique_ptr<LoopbackClient>> peers;
    for (int i = 0; i < 4; ++i) {
        peers.push_back(std::make_unique<LoopbackClient>(m_config.rtmpPort));
        ASSERT_TRUE(Handshake(*peers.back()));
        ASSERT_TRUE(peers.back()->Send(partial));
    }
    EXPECT_TRUE(WaitFor([&] {
        int closed = 0;
        for (auto& peer : peers)
            closed += peer->ClosedByPeer(10) ? 1 : 0;
        return closed == 2;
    }));
    EXPECT_EQ(2, capture.Count("past the server's bound"));
}

TEST_F(RavhostRtmpBounds, OutOfDescriptorsTheLoopRestsAndServesOnceSomeAreFree)
{
    LogCapture capture;
    std::unique_ptr<LoopbackClient> player;
    double spent = 0;
    {
        // One descriptor left: the player's socket takes it, the server cannot accept the player.
        DescriptorsTaken taken(1);
        player = std::make_unique<LoopbackClient>(m_config.rtmpPort);
        ASSERT_TRUE(player->connected());
        ASSERT_TRUE(WaitFor([&] { return capture.Count("cannot take a connection") > 0; }));
        // A loop that spins on the pending connection burns a core; a resting one almost nothing.
        // This is a measuring window, not a wait for a condition.
        const double cpuBefore = ProcessCpuSeconds();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        spent = ProcessCpuSeconds() - cpuBefore;
    }
    EXPECT_LT(spent, 0.5) << "CPU seconds in 2 s";
    EXPECT_TRUE(Handshake(*player));
    EXPECT_EQ(1, capture.Count("cannot take a connection"));
}

TEST_F(RavhostRtmpBounds, IdleConnectionsAtTheBoundMakeRoomForPlayers)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "busy");
    auto first = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("busy")); });
    ASSERT_TRUE(WaitFor([] { return Players("busy") == 1; }));
    LogCapture capture;
    // As many connections as the server admits, none of them saying a word.
    std::vector<std::unique_ptr<LoopbackClient>> idle;
    for (int i = 0; i < kMaxConnections; ++i) {
        idle.push_back(std::make_unique<LoopbackClient>(m_config.rtmpPort));
        ASSERT_TRUE(idle.back()->connected());
    }
    auto second = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("busy")); });
    ASSERT_TRUE(WaitFor([] { return Players("busy") == 2; }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    // The player that was there first is never the one that makes room.
    EXPECT_EQ(stream.videoFrames, first.get().video);
    EXPECT_EQ(stream.videoFrames, second.get().video);
    EXPECT_GE(capture.Count("idle longest"), 2);
    EXPECT_TRUE(idle.front()->ClosedByPeer(kReadBoundMs));
}

}  // namespace ravhosttest
