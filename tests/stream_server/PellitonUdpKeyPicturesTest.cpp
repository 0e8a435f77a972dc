// A UDP player that reads promptly with the receive buffer every socket gets, on a stream whose
// key pictures take the pacing longer to send than a picture interval: the pictures after each
// key picture still reach it, whatever the key pictures' size.
#include <gtest/gtest.h>

#include <iostream>
#include <string>

#include "PellitonRtspFixture.h"
#include "PellitonUdpPlay.h"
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
    ASSERT_EQ(200, PlayOverUdp(client, Url("live/keys/"), player.Port()));
    player.Start(stream.packets.back());
    EXPECT_TRUE(PushAtCameraPace(slot, stream));
    const int whole = testnet::WholePictures(stream.packets, player.Received());
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    std::cout << GetParam().name << ": " << whole << " of " << stream.frames << " pictures whole\n";
    EXPECT_GE(whole, testnet::kMostPicturesWhole) << "of " << stream.frames;
}

INSTANTIATE_TEST_SUITE_P(PellitonRtsp, PellitonUdpKeyPictures,
                         ::testing::ValuesIn(testnet::kKeyPictureRows),
                         [](const auto& info) { return std::string(info.param.name); });
