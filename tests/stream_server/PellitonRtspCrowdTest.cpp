// Players that read beside a crowd that never does: a connection that takes nothing may hold
// only its own place in the listener's output, never the good players' share of it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "PellitonRtspFixture.h"

using namespace pellitonhost;

namespace {

constexpr int kGood = 3;
constexpr int kNeverReading = 150;
// Whatever the crowd, each of those keeps a small kernel buffer full and reads nothing.
constexpr int kSmallReceiveBuffer = 4096;

// PLAYs the stream's one track over interleaved TCP.
bool Play(RtspTestClient& client, const std::string& url)
{
    const RtspReply setup = client.Request("SETUP", url + "trackID=0",
                                           "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    return setup.status == 200 &&
           client.Request("PLAY", url, "Session: " + SessionOf(setup) + "\r\n").status == 200;
}

}  // namespace

TEST_F(PellitonRtsp, PlayersThatReadKeepEveryPictureBesideHundredsThatNeverRead)
{
    const RtpTestStream stream = HighRateStream(8, 0xC0DE, pstest::CameraPictures());
    const int32_t slot = Publish("live/crowd", stream, nullptr);
    const std::string url = Url("live/crowd/");
    std::vector<std::unique_ptr<RtspTestClient>> crowd;
    for (int i = 0; i < kNeverReading; ++i) {
        crowd.push_back(std::make_unique<RtspTestClient>(m_port, kSmallReceiveBuffer));
        ASSERT_TRUE(Play(*crowd.back(), url)) << "connection " << i;
    }
    std::vector<std::unique_ptr<RtspTestClient>> good;
    std::vector<std::future<std::vector<std::vector<uint8_t>>>> received;
    for (int i = 0; i < kGood; ++i) {
        good.push_back(std::make_unique<RtspTestClient>(m_port));
        ASSERT_TRUE(Play(*good.back(), url));
        RtspTestClient& client = *good.back();
        received.push_back(std::async(std::launch::async, [&client, &stream] {
            return client.ReadMediaUntil(stream.packets.back());
        }));
    }
    Push(slot, stream, std::chrono::milliseconds(40));
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    for (auto& each : received) {
        const std::vector<std::vector<uint8_t>> packets = each.get();
        EXPECT_EQ(stream.packets.size(), packets.size());
        EXPECT_TRUE(packets == stream.packets) << "a good player lost or got altered packets";
    }
}
