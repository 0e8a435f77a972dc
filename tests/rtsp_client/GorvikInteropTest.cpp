// The plug-in against a real server (gst-rtsp-server with Digest authentication): every RTP packet
// of a three-second H.264 + PCMA stream arrives, in order, over UDP, interleaved TCP and the HTTP
// tunnel, and each track's sender reports come with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "GorvikHost.h"
#include "GstRtspPeerProcess.h"

using namespace std::chrono_literals;
using testpeer::GorvikHost;
using testpeer::GstRtspPeerProcess;

namespace {

constexpr int kSeconds = 3;

struct Transport {
    const char* name;
    uint32_t mode;
    bool tunnel;
};

const Transport kTransports[] = {
    {"udp", TRANSMIT_UDP, false},
    {"tcp", TRANSMIT_TCP, false},
    {"http_tunnel", TRANSMIT_HTTP, true},
};

uint16_t Seq(const std::vector<uint8_t>& p)
{
    return static_cast<uint16_t>((p[2] << 8) | p[3]);
}

uint32_t Big32(const std::vector<uint8_t>& p, std::size_t at)
{
    return (uint32_t{p[at]} << 24) | (uint32_t{p[at + 1]} << 16) | (uint32_t{p[at + 2]} << 8) |
           p[at + 3];
}

uint32_t Timestamp(const std::vector<uint8_t>& p)
{
    return Big32(p, 4);
}

}  // namespace

class GorvikInteropTest : public ::testing::TestWithParam<Transport> {};

TEST_P(GorvikInteropTest, EveryPacketArrivesInOrder)
{
    GstRtspPeerProcess peer(
        {"--seconds", std::to_string(kSeconds), "--user", "alice", "--password", "pa55word"});
    ASSERT_GT(peer.Port(), 0);
    GorvikHost host;
    ASSERT_TRUE(host.Loaded());
    const Transport& t = GetParam();
    auto stream =
        host.NewStream(peer.Url("alice:pa55word"), t.mode, 5000, t.tunnel ? peer.Port() : 0);
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->Open(), 0);
    EXPECT_EQ(stream->param.uMode, t.mode);
    // The server ends both streams with RTCP BYE after their last packet.
    EXPECT_TRUE(stream->WaitForMessage(std::chrono::seconds(kSeconds + 20)));
    stream->Close();

    std::map<int32_t, std::vector<std::vector<uint8_t>>> byType;
    for (const auto& d : stream->Data()) {
        byType[d.type].push_back(d.bytes);
    }
    ASSERT_EQ(byType[RVL_DATA_SDP].size(), 1u);
    const std::string sdp(byType[RVL_DATA_SDP][0].begin(), byType[RVL_DATA_SDP][0].end());
    EXPECT_NE(sdp.find("H264"), std::string::npos);

    for (int32_t type : {RVL_DATA_VIDEO, RVL_DATA_AUDIO}) {
        const auto& packets = byType[type];
        ASSERT_FALSE(packets.empty()) << t.name << " type " << type;
        for (size_t i = 1; i < packets.size(); ++i) {
            ASSERT_EQ(Seq(packets[i]), static_cast<uint16_t>(Seq(packets[i - 1]) + 1))
                << t.name << " type " << type << " packet " << i;
        }
    }
    // Every frame: 25 per second, each ending with a marked packet; every 20 ms of sound.
    std::set<uint32_t> frames;
    for (const auto& p : byType[RVL_DATA_VIDEO]) {
        if ((p[1] & 0x80) != 0) {
            frames.insert(Timestamp(p));
        }
    }
    EXPECT_EQ(frames.size(), static_cast<size_t>(kSeconds * 25)) << t.name;
    size_t audioBytes = 0;
    for (const auto& p : byType[RVL_DATA_AUDIO]) {
        audioBytes += p.size() - 12;
    }
    EXPECT_EQ(audioBytes, static_cast<size_t>(kSeconds * 8000)) << t.name;
    // Each track's sender reports (the last comes with its BYE), named by the SSRC its packets
    // carry, so that a host lines the tracks up by them.
    std::set<uint32_t> reported;
    for (const auto& p : byType[RVL_DATA_SENDER_REPORT]) {
        ASSERT_EQ(p.size(), 28u) << t.name;
        EXPECT_EQ(p[1], 200) << t.name;
        reported.insert(Big32(p, 4));
    }
    for (int32_t type : {RVL_DATA_VIDEO, RVL_DATA_AUDIO})
        EXPECT_EQ(reported.count(Big32(byType[type].front(), 8)), 1u) << t.name << " type " << type;
}

INSTANTIATE_TEST_SUITE_P(Transports, GorvikInteropTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });
