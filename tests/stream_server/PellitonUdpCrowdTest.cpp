// Two UDP players that read promptly, set up first, beside silent players that set up UDP tracks
// of the same 12 Mbit/s camera with a 4 KB receive buffer and never read: from the good players'
// own address, where its bound takes 14 of them, or sixteen from each of many addresses up to the
// publish's bound of 128 tracks and past it. The sending thread serves a bounded number of
// tracks, each track's queue sheds what its player does not take, and the two get nearly every
// picture, none cut by the server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "PellitonRtspFixture.h"
#include "PellitonUdpPlay.h"
#include "UdpPicturePlayer.h"

using namespace pellitonhost;

namespace {

struct CrowdRow {
    const char* name;
    int silent;          // players that never read
    bool manyAddresses;  // sixteen from each of 127.0.0.2, 127.0.0.3, ...; else from 127.0.0.1
    int silentAccepted;  // of them, the tracks the bounds take
};

// The address silent player `index` comes from.
std::string SilentAddress(const CrowdRow& row, int index)
{
    return row.manyAddresses ? "127.0.0." + std::to_string(2 + index / 16) : "127.0.0.1";
}

}  // namespace

class PellitonUdpCrowd : public PellitonRtsp, public ::testing::WithParamInterface<CrowdRow> {};

TEST_P(PellitonUdpCrowd, TwoUdpPlayersBesideSilentOnesGetTheirPicturesNoneCut)
{
    const CrowdRow& row = GetParam();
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
    // Four tracks a connection at most, each connection from its players' address.
    std::vector<int> silent;
    int refused = 0;
    for (int i = 0; i < row.silent; ++i) {
        const std::string address = SilentAddress(row, i);
        if (i % 4 == 0)
            connections.push_back(std::make_unique<RtspTestClient>(m_port, 0, address.c_str()));
        int port = 0;
        silent.push_back(testnet::BoundUdpSocket(&port, 4096, address.c_str()));
        ASSERT_GE(silent.back(), 0) << address;
        const int status = PlayOverUdp(*connections.back(), url, port);
        ASSERT_TRUE(status == 200 || status == 453) << status;
        refused += status == 453 ? 1 : 0;
    }
    EXPECT_EQ(row.silent - row.silentAccepted, refused);
    for (auto& player : good)
        player.Start(stream.packets.back());
    EXPECT_TRUE(PushAtCameraPace(slot, stream));
    for (auto& player : good) {
        const testnet::PictureCount count =
            testnet::CountPictures(stream.packets, player.Received());
        const int dropped = player.Dropped();
        std::cout << row.name << ": " << count.whole << " of " << stream.frames
                  << " pictures whole, " << count.cut << " cut, " << dropped
                  << " packets dropped by the player's full buffer\n";
        EXPECT_GE(count.whole, stream.frames * 9 / 10);
        // The server sends none cut: each cut picture lost a packet in the player's own buffer.
        EXPECT_LE(count.cut, dropped);
    }
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    for (const int fd : silent)
        close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    PellitonRtsp, PellitonUdpCrowd,
    ::testing::Values(CrowdRow{"ThreeHundredFromTheirAddress", 300, false, 14},
                      CrowdRow{"ManyAddressesUpToThePublishBound", 126, true, 126},
                      CrowdRow{"ManyAddressesPastThePublishBound", 300, true, 126}),
    [](const auto& info) { return std::string(info.param.name); });
