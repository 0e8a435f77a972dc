// Two UDP players that read promptly, set up first, beside 300 that set up UDP tracks of the
// same 12 Mbit/s camera from their address with a 4 KB receive buffer and never read: the
// address's bound takes 14 of them and refuses the rest, so the sending thread serves 16 tracks,
// not 302, and the two get nearly every picture whole.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PellitonRtspFixture.h"
#include "UdpPicturePlayer.h"

using namespace pellitonhost;

namespace {

// Sets up and plays a UDP track of the stream to `port`; the SETUP's status.
int PlayOverUdp(RtspTestClient& client, const std::string& url, int port)
{
    const RtspReply setup =
        client.Request("SETUP", url + "trackID=0",
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(port) + "-" +
                           std::to_string(port + 1) + "\r\n");
    if (setup.status != 200)
        return setup.status;
    return client.Request("PLAY", url, "Session: " + SessionOf(setup) + "\r\n").status;
}

}  // namespace

TEST_F(PellitonRtsp, TwoUdpPlayersBesideThreeHundredSilentOnesGetTheirPictures)
{
    const RtpTestStream stream =
        HighRateStream(testnet::kKeyPictureSeconds, 0x5544, {400 * 1000, 0, 60 * 1000, false});
    const int32_t slot = Publish("live/crowd", stream, nullptr);
    const std::string url = Url("live/crowd/");
    testnet::UdpPicturePlayer good[2];
    std::vector<std::unique_ptr<RtspTestClient>> connections;
    for (auto& player : good) {
        connections.push_back(std::make_unique<RtspTestClient>(m_port));
        ASSERT_EQ(200, PlayOverUdp(*connections.back(), url, player.Port()));
    }
    // Four tracks a connection at most: 75 connections of silent players.
    std::vector<int> silent;
    int refused = 0;
    for (int i = 0; i < 300; ++i) {
        if (i % 4 == 0)
            connections.push_back(std::make_unique<RtspTestClient>(m_port));
        int port = 0;
        silent.push_back(testnet::BoundUdpSocket(&port, 4096));
        ASSERT_GE(silent.back(), 0);
        const int status = PlayOverUdp(*connections.back(), url, port);
        ASSERT_TRUE(status == 200 || status == 453) << status;
        refused += status == 453 ? 1 : 0;
    }
    EXPECT_EQ(300 - 14, refused);
    for (auto& player : good)
        player.Start(stream.packets.back());
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0, frame = 0; i < stream.packets.size(); ++i) {
        if (stream.frameStart[i])
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40) * frame++);
        EXPECT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                                            static_cast<int32_t>(stream.packets[i].size())));
    }
    for (auto& player : good) {
        const int whole = testnet::WholePictures(stream.packets, player.Received());
        std::cout << whole << " of " << stream.frames << " pictures whole\n";
        EXPECT_GE(whole, stream.frames * 9 / 10);
    }
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    for (const int fd : silent)
        close(fd);
}
