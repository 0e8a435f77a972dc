// Players of a 40 Mbit/s stream that never read or read slowly, over each TCP protocol of the
// server: the listener's account holds what they share once and stays within its bound, players
// that read beside them keep their pictures whole, and the account is back at zero once they
// have gone.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "RavhostRtmpFixture.h"
#include "TcpPlayer.h"
#include "api/RavhostServer.h"
#include "net/OutputBudget.h"

namespace ravhosttest {
namespace {

struct AccountRow {
    const char* name;
    int32_t type;
};

const AccountRow kAccountRows[] = {
    {"RtspOverTcp", RVH_PUBLISH_RTSP},
    {"Rtmp", RVH_PUBLISH_RTMP},
};

constexpr int64_t kMiB = 1024 * 1024;

class RavhostOutputRows : public RavhostRtmp {
protected:
    // The listener's rule for each connection's output, and its bound for all of them (0: the
    // default).
    static void SetOutputRule(int32_t type, const pelliton::OutputRule& rule, int64_t accountBound)
    {
        if (type == RVH_PUBLISH_RTMP) {
            ravhost::RtmpLimits limits;
            limits.outputBytes = static_cast<std::size_t>(rule.queueBytes);
            limits.pictureWait = std::chrono::milliseconds(rule.pictureWaitMillis);
            if (accountBound > 0)
                limits.totalOutputBytes = static_cast<std::size_t>(accountBound);
            SetLimits(limits);
            return;
        }
        pelliton::OutputBudget* outputs = ravhost::RavhostServer::Instance().Outputs(type);
        outputs->SetRule(rule);
        if (accountBound > 0)
            outputs->SetBound(accountBound);
    }
};

class RavhostOutputAccount : public RavhostOutputRows,
                             public ::testing::WithParamInterface<AccountRow> {
protected:
    void SetUp() override
    {
        RavhostRtmp::SetUp();
        // The players that never read do not end their sessions after the stream's end either.
        ravhost::RavhostServer::Instance().SetRtspFarewell(std::chrono::milliseconds(100));
    }

    std::unique_ptr<TcpPlayer> MakePlayer(int receiveBuffer = 0) const
    {
        return TcpPlayer::Make(GetParam().type, m_config, receiveBuffer);
    }

    static int Playing(int32_t type, const std::string& name)
    {
        auto& server = ravhost::RavhostServer::Instance();
        return type == RVH_PUBLISH_RTSP ? server.RtspPlayRequests(name)
                                        : static_cast<int>(server.RtmpPlayerCount(name));
    }

    int ServerPort() const
    {
        return GetParam().type == RVH_PUBLISH_RTSP ? m_config.rtspPort : m_config.rtmpPort;
    }
};

// What the kernel holds unsent or unacknowledged at the server's end of the player's connection
// (its send queue in /proc/net/tcp), or -1 when that end is not listed.
long ServerSendQueue(int serverPort, int playerFd)
{
    sockaddr_in player{};
    socklen_t length = sizeof player;
    if (getsockname(playerFd, reinterpret_cast<sockaddr*>(&player), &length) != 0)
        return -1;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto port = [](const std::string& address) {
            return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
        };
        if (port(local) == serverPort && port(remote) == ntohs(player.sin_port))
            return std::stol(queues.substr(0, queues.find(':')), nullptr, 16);
    }
    return -1;
}

// A player that reads 1 kB every half second, from its start until it goes.
class SlowReader {
public:
    explicit SlowReader(std::unique_ptr<TcpPlayer> player)
        : m_player(std::move(player)), m_thread([this] { Run(); })
    {
    }
    ~SlowReader()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

private:
    void Run()
    {
        char bytes[1024];
        std::unique_lock<std::mutex> guard(m_lock);
        while (!m_wake.wait_for(guard, std::chrono::milliseconds(500), [this] { return m_stop; }))
            recv(m_player->Fd(), bytes, sizeof bytes, MSG_DONTWAIT);
    }

    std::unique_ptr<TcpPlayer> m_player;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest is in place
};

// Good players beside connections that never read and connections that read slowly, with the
// listener's rule and bound: how much the account may hold at most while they play.
struct CrowdRow {
    const char* name;
    int32_t type;
    int64_t pictureWaitMillis;
    int64_t accountBound;  // 0: the default
    int64_t mostHeld;
};

const CrowdRow kCrowdRows[] = {
    // Unsent pictures wait two seconds at most: the connections that take none hold little more
    // than that of the stream, whatever their own bound.
    {"RtspPicturesWaitTwoSeconds", RVH_PUBLISH_RTSP, 2000, 0, 8 * kMiB},
    {"RtmpPicturesWaitTwoSeconds", RVH_PUBLISH_RTMP, 2000, 0, 8 * kMiB},
    // They would wait a minute, but the account is full: only a player that keeps up takes more.
    {"RtspAccountOf1MiB", RVH_PUBLISH_RTSP, 60000, 1 * kMiB, 6 * kMiB},
    {"RtmpAccountOf1MiB", RVH_PUBLISH_RTMP, 60000, 1 * kMiB, 6 * kMiB},
};

class RavhostCrowdedPlayers : public RavhostOutputRows,
                              public ::testing::WithParamInterface<CrowdRow> {};

}  // namespace

TEST_P(RavhostOutputAccount, NeverReadingPlayersShareWhatTheyHoldAndGiveItBackWhenTheyGo)
{
    // Each of them holds the whole stream, the same bytes: the account counts them once, as
    // memory holds them. Nothing is taken from a player for falling behind, however loaded the
    // machine: the one that reads gets every picture whenever it gets to read them.
    constexpr int kNeverReading = 12;
    const int32_t type = GetParam().type;
    auto& server = ravhost::RavhostServer::Instance();
    pelliton::OutputBudget* outputs = server.Outputs(type);
    ASSERT_NE(nullptr, outputs);
    SetOutputRule(type, pelliton::OutputRule{64 * kMiB, 600000}, 0);
    const TestStream stream = HighRateStream(6);
    int64_t streamBytes = 0;
    for (const Packet& packet : stream.packets)
        streamBytes += static_cast<int64_t>(packet.bytes.size());
    ASSERT_LT(streamBytes, 48 * kMiB);
    RVH_PUBLISH publish = StartedPublish(type, stream, "big");
    ASSERT_NE(nullptr, publish);

    std::vector<std::unique_ptr<TcpPlayer>> neverReading;
    for (int i = 0; i < kNeverReading; ++i) {
        neverReading.push_back(MakePlayer(kSmallReceiveBuffer));
        ASSERT_TRUE(neverReading.back()->Start("big"));
    }
    std::unique_ptr<TcpPlayer> reading = MakePlayer();
    ASSERT_TRUE(reading->Start("big"));
    ASSERT_TRUE(WaitFor([&] { return Playing(type, "big") == kNeverReading + 1; }));
    outputs->ResetHighest();

    auto everyPicture =
        std::async(std::launch::async, [&] { return reading->GetsEveryPicture(stream); });
    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_TRUE(everyPicture.get());
    // The players that never read held one copy of the stream between them, far from twelve
    // (their kernels took a little of it each).
    EXPECT_GT(outputs->Highest(), streamBytes / 2);
    EXPECT_LE(outputs->Highest(), streamBytes * 2);

    reading.reset();
    neverReading.clear();
    EXPECT_TRUE(WaitFor([&] { return outputs->Held() == 0; })) << outputs->Held();
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

TEST_P(RavhostOutputAccount, APlayerThatNeverReadsLeavesLittleInTheServersKernel)
{
    const int32_t type = GetParam().type;
    const TestStream stream = HighRateStream(3);
    RVH_PUBLISH publish = StartedPublish(type, stream, "stalled");
    ASSERT_NE(nullptr, publish);
    std::unique_ptr<TcpPlayer> player = MakePlayer(kSmallReceiveBuffer);
    ASSERT_TRUE(player->Start("stalled"));
    ASSERT_TRUE(WaitFor([&] { return Playing(type, "stalled") == 1; }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    const long queued = ServerSendQueue(ServerPort(), player->Fd());
    // The send buffer of a player of media is 256 KiB, which the kernel doubles; left to itself
    // the kernel grows it to 4 MiB.
    EXPECT_GE(queued, 0);
    EXPECT_LE(queued, 640 * 1024);
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

TEST_P(RavhostOutputAccount, AStalledPlayerHoldsOnlyWhatItHasNotSentOfThePictureOnItsWire)
{
    // A key picture of 1.6 MB and a second of small pictures: once the player that reads has
    // them all, the one that never reads holds what its kernel did not take of that picture,
    // the rest of the part on its wire and the small ones; what went out is freed.
    constexpr int64_t kPart = 64 * 1024 + 4 * 1024;  // a part on the wire, with what it costs
    const int32_t type = GetParam().type;
    pelliton::OutputBudget* outputs = ravhost::RavhostServer::Instance().Outputs(type);
    ASSERT_NE(nullptr, outputs);
    pstest::PictureShape shape;
    shape.keyBytes = 1600 * 1000;
    shape.keyStep = 0;
    shape.pictureBytes = 2000;
    const TestStream stream = HighRateStream(2, shape);
    int64_t streamBytes = 0;
    for (const Packet& packet : stream.packets)
        streamBytes += static_cast<int64_t>(packet.bytes.size());
    RVH_PUBLISH publish = StartedPublish(type, stream, "begun");
    ASSERT_NE(nullptr, publish);
    std::unique_ptr<TcpPlayer> neverReading = MakePlayer(kSmallReceiveBuffer);
    ASSERT_TRUE(neverReading->Start("begun"));
    std::unique_ptr<TcpPlayer> reading = MakePlayer();
    ASSERT_TRUE(reading->Start("begun"));
    ASSERT_TRUE(WaitFor([&] { return Playing(type, "begun") == 2; }));

    auto everyPicture =
        std::async(std::launch::async, [&] { return reading->GetsEveryPicture(stream); });
    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    ASSERT_TRUE(everyPicture.get());
    const long kernelTook = ServerSendQueue(ServerPort(), neverReading->Fd());
    ASSERT_GT(kernelTook, 2 * kPart) << "the kernel took too little to tell";
    EXPECT_LE(outputs->Held(), streamBytes - kernelTook + kPart)
        << "of a stream of " << streamBytes << " bytes, the kernel took " << kernelTook;

    reading.reset();
    neverReading.reset();
    EXPECT_TRUE(WaitFor([&] { return outputs->Held() == 0; })) << outputs->Held();
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

INSTANTIATE_TEST_SUITE_P(RavhostOutputAccount, RavhostOutputAccount,
                         ::testing::ValuesIn(kAccountRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(RavhostCrowdedPlayers, GoodPlayersKeepTheirPicturesWholeAndTheAccountItsBound)
{
    constexpr int kGood = 3;
    constexpr int kNeverReading = 20;
    constexpr int kSlow = 4;
    const CrowdRow& row = GetParam();
    auto& server = ravhost::RavhostServer::Instance();
    pelliton::OutputBudget* outputs = server.Outputs(row.type);
    ASSERT_NE(nullptr, outputs);
    // Each connection alone may hold most of the stream.
    SetOutputRule(row.type, pelliton::OutputRule{64 * kMiB, row.pictureWaitMillis},
                  row.accountBound);
    const TestStream stream = HighRateStream(12, pstest::CameraPictures());
    RVH_PUBLISH publish = StartedPublish(row.type, stream, "crowd");
    ASSERT_NE(nullptr, publish);

    std::vector<std::unique_ptr<TcpPlayer>> neverReading;
    for (int i = 0; i < kNeverReading; ++i) {
        neverReading.push_back(TcpPlayer::Make(row.type, m_config, kSmallReceiveBuffer));
        ASSERT_TRUE(neverReading.back()->Start("crowd"));
    }
    std::vector<std::unique_ptr<SlowReader>> slow;
    for (int i = 0; i < kSlow; ++i) {
        std::unique_ptr<TcpPlayer> player = TcpPlayer::Make(row.type, m_config, 4096);
        ASSERT_TRUE(player->Start("crowd"));
        slow.push_back(std::make_unique<SlowReader>(std::move(player)));
    }
    std::vector<std::unique_ptr<TcpPlayer>> good;
    for (int i = 0; i < kGood; ++i) {
        good.push_back(TcpPlayer::Make(row.type, m_config));
        ASSERT_TRUE(good.back()->Start("crowd"));
    }
    const int all = kGood + kNeverReading + kSlow;
    ASSERT_TRUE(WaitFor([&] {
        return row.type == RVH_PUBLISH_RTSP
                   ? server.RtspPlayRequests("crowd") == all
                   : static_cast<int>(server.RtmpPlayerCount("crowd")) == all;
    }));
    outputs->ResetHighest();

    std::vector<std::future<TcpPlayer::Kept>> kept;
    for (auto& player : good)
        kept.push_back(std::async(std::launch::async,
                                  [&stream, &player] { return player->PicturesKept(stream); }));
    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    for (auto& each : kept) {
        const TcpPlayer::Kept pictures = each.get();
        EXPECT_GE(pictures.whole * 10, stream.videoFrames * 9)
            << pictures.whole << " of " << stream.videoFrames;
        EXPECT_EQ(0, pictures.cut);
    }
    EXPECT_LE(outputs->Highest(), row.mostHeld);

    good.clear();
    slow.clear();
    neverReading.clear();
    EXPECT_TRUE(WaitFor([&] { return outputs->Held() == 0; })) << outputs->Held();
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

INSTANTIATE_TEST_SUITE_P(RavhostOutputAccount, RavhostCrowdedPlayers,
                         ::testing::ValuesIn(kCrowdRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ravhosttest
