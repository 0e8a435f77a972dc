// Players of a 40 Mbit/s stream that never read, over each TCP protocol of the server: what the
// listener's connections hold together stays under the listener's bound, a player that reads
// beside them gets every picture, and the account is back at zero once they have gone.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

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
};

}  // namespace

TEST_P(RavhostOutputAccount, NeverReadingPlayersHoldNoMoreThanTheBoundAndGiveItBackWhenTheyGo)
{
    // Each of them could hold 8 MiB alone, 96 MiB together: twice the listener's bound.
    constexpr int kNeverReading = 12;
    constexpr int64_t kBound = 48 * 1024 * 1024;
    const int32_t type = GetParam().type;
    auto& server = ravhost::RavhostServer::Instance();
    pelliton::OutputBudget* outputs = server.Outputs(type);
    ASSERT_NE(nullptr, outputs);
    if (type == RVH_PUBLISH_RTMP) {
        ravhost::RtmpLimits limits;
        limits.totalOutputBytes = kBound;
        SetLimits(limits);
    } else {
        outputs->SetBound(kBound);
        // The players that never read do not end their sessions after the stream's end either.
        server.SetRtspFarewell(std::chrono::milliseconds(100));
    }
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
    std::cout << GetParam().name << ": held " << outputs->Highest() << " bytes at most\n";
    EXPECT_LE(outputs->Highest(), kBound);
    // The players that never read did press the account.
    EXPECT_GT(outputs->Highest(), kBound / 2);

    reading.reset();
    neverReading.clear();
    EXPECT_TRUE(WaitFor([&] { return outputs->Held() == 0; })) << outputs->Held();
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

INSTANTIATE_TEST_SUITE_P(RavhostOutputAccount, RavhostOutputAccount,
                         ::testing::ValuesIn(kAccountRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace ravhosttest
