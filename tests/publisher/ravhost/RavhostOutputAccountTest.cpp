// Players of a 40 Mbit/s stream that never read, over each TCP protocol of the server: the
// listener's account holds what they share once, a player that reads beside them gets every
// picture, and the account is back at zero once they have gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>
#include <string>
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

class RavhostOutputAccount : public RavhostRtmp, public ::testing::WithParamInterface<AccountRow> {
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

}  // namespace

TEST_P(RavhostOutputAccount, NeverReadingPlayersShareWhatTheyHoldAndGiveItBackWhenTheyGo)
{
    // Each of them holds up to its own bound, 8 MiB, of the same bytes: the account counts them
    // once, as memory holds them.
    constexpr int kNeverReading = 12;
    constexpr int64_t kOnePlayer = 8 * 1024 * 1024;
    const int32_t type = GetParam().type;
    auto& server = ravhost::RavhostServer::Instance();
    pelliton::OutputBudget* outputs = server.Outputs(type);
    ASSERT_NE(nullptr, outputs);
    const TestStream stream = HighRateStream(6);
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
    // The players that never read did fill their own bounds, with one copy of the stream.
    EXPECT_GT(outputs->Highest(), kOnePlayer / 2);
    EXPECT_LE(outputs->Highest(), kOnePlayer * 3 / 2);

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

INSTANTIATE_TEST_SUITE_P(RavhostOutputAccount, RavhostOutputAccount,
                         ::testing::ValuesIn(kAccountRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ravhosttest
