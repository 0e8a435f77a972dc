// A UDP player that reads promptly with the receive buffer every socket gets, on a stream whose
// key pictures take the pacing longer to send than a picture interval: the pictures after each
// key picture still reach it, whatever the key pictures' size.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <thread>

#include "PellitonRtspFixture.h"
#include "UdpPicturePlayer.h"

using namespace pellitonhost;

class PellitonUdpKeyPictures : public PellitonRtsp,
                               public ::testing::WithParamInterface<testnet::KeyPictureRow> {};

TEST_P(PellitonUdpKeyPictures, APromptPlayerGetsMostPicturesWhole)
{
    const RtpTestStream stream =
        HighRateStream(testnet::kKeyPictureSeconds, 0x4C4D, testnet::KeyPictureShape(GetParam()));
    const int32_t slot = Publish("live/keys", stream, nullptr);
    testnet::UdpPicturePlayer player;
    ASSERT_NE(0, player.Port());
    RtspTestClient client(m_port);
    const RtspReply setup =
        client.Request("SETUP", Url("live/keys/trackID=0"),
                       "Transport: RTP/AVP;unicast;client_port=" + std::to_string(player.Port()) +
                           "-" + std::to_string(player.Port() + 1) + "\r\n");
    ASSERT_EQ(200, setup.status);
    ASSERT_EQ(
        200,
        client.Request("PLAY", Url("live/keys/"), "Session: " + SessionOf(setup) + "\r\n").status);
    player.Start(stream.packets.back());
    // A camera's pictures leave at their times, each in one go, however long the one before
    // took to push.
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t i = 0, frame = 0; i < stream.packets.size(); ++i) {
        if (stream.frameStart[i])
            std::this_thread::sleep_until(start + std::chrono::milliseconds(40) * frame++);
        EXPECT_EQ(PEL_OK, HLS_RVH_InputData(slot, 0, stream.packets[i].data(),
                                            static_cast<int32_t>(stream.packets[i].size())));
    }
    const int whole = testnet::WholePictures(stream.packets, player.Received());
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    std::cout << GetParam().name << ": " << whole << " of " << stream.frames << " pictures whole\n";
    EXPECT_GE(whole, testnet::kMostPicturesWhole) << "of " << stream.frames;
}

INSTANTIATE_TEST_SUITE_P(PellitonRtsp, PellitonUdpKeyPictures,
                         ::testing::ValuesIn(testnet::kKeyPictureRows),
                         [](const auto& info) { return std::string(info.param.name); });
