// A full RTSP host gives a newcomer the place of a connection that has idled and plays nothing,
// never the place of one that plays, however long that one has been quiet.
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"
#include "PellitonRtspFixture.h"
#include "TestEnv.h"
#include "WaitUntil.h"

using namespace pellitonhost;

namespace {

constexpr int kPlaces = 256;
constexpr char kServed[] = "RTSP/1.0 200 ";

std::string Options(testnet::LoopbackClient& client, const std::string& url, int cseq)
{
    client.Send("OPTIONS " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(cseq) + "\r\n\r\n");
    return client.ReceiveReply(20000);
}

// How many of the connections the server has closed.
int ClosedCount(const std::vector<std::unique_ptr<testnet::LoopbackClient>>& clients)
{
    std::vector<pollfd> polled;
    for (const auto& client : clients)
        polled.push_back(pollfd{client->fd(), POLLRDHUP, 0});
    if (poll(polled.data(), polled.size(), 0) < 0)
        return -1;
    int closed = 0;
    for (const pollfd& each : polled)
        closed += (each.revents & (POLLRDHUP | POLLHUP)) != 0 ? 1 : 0;
    return closed;
}

}  // namespace

TEST_F(PellitonRtsp, AFullHostGivesAnIdleConnectionsPlaceNeverAPlayersPlace)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0xC0DE);
    const int32_t slot = Publish("live/quiet", stream, nullptr);
    const std::string url = Url("live/quiet/");
    // The player spoke first: it is the quietest of all once the rest have.
    RtspTestClient player(m_port);
    const RtspReply setup = player.Request("SETUP", url + "trackID=0",
                                           "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, setup.status);
    const std::string session = "Session: " + SessionOf(setup) + "\r\n";
    ASSERT_EQ(200, player.Request("PLAY", url, session).status);
    std::vector<std::unique_ptr<testnet::LoopbackClient>> idle;
    const char* kFrom[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    for (int i = 1; i < kPlaces; ++i) {
        idle.push_back(std::make_unique<testnet::LoopbackClient>(m_port, 0, kFrom[i % 4]));
        ASSERT_EQ(0u, Options(*idle.back(), url, i).rfind(kServed, 0)) << i;
    }

    // Refused while the others are fresh; served once they have idled past the bound. A client
    // told the server is busy asks again a little later. One newcomer for each of the server's
    // loops: each takes the place of its loop's idlest connection.
    constexpr int kNewcomers = 4;
    int refused = 0;
    std::vector<std::unique_ptr<testnet::LoopbackClient>> served;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (served.size() < kNewcomers && std::chrono::steady_clock::now() < deadline) {
        auto newcomer = std::make_unique<testnet::LoopbackClient>(m_port, 0, "127.0.0.6");
        const int cseq = 1000 + refused + static_cast<int>(served.size());
        const std::string reply = Options(*newcomer, url, cseq);
        if (reply.rfind(kServed, 0) == 0) {
            served.push_back(std::move(newcomer));
            continue;
        }
        ASSERT_EQ(0u, reply.rfind("RTSP/1.0 503 Service Unavailable\r\nCSeq: " +
                                      std::to_string(cseq) + "\r\n",
                                  0))
            << reply;
        ++refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(kNewcomers, static_cast<int>(served.size()));
    EXPECT_GT(refused, 0);
    // Idle connections made the room, one each; the player still plays.
    EXPECT_TRUE(testnet::WaitUntil([&] { return ClosedCount(idle) == kNewcomers; },
                                   std::chrono::seconds(20)))
        << ClosedCount(idle);
    EXPECT_EQ(200, player.Request("GET_PARAMETER", url, session).status);
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
}
