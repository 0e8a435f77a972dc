// The stream-client layer's C interface against a real RTSP server (gst-rtsp-server with Digest
// authentication, H.264 with PCMA audio) in the three transmit modes, through the real plug-in.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>

#include "GstRtspPeerProcess.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TcpRelay.h"

using testhttp::StreamRecorder;
using testpeer::GstRtspPeerProcess;
using testpeer::TcpRelay;

namespace {

constexpr std::size_t kSeconds = 2;

// A transmit mode, and whether the URL names no port, so that the tunnel port alone must reach
// the server.
struct Mode {
    const char* name;
    int32_t mode;
    bool urlWithoutPort;
};

class RavlinkRtspPeer : public testing::TestWithParam<Mode> {
protected:
    GstRtspPeerProcess m_peer{
        {"--seconds", std::to_string(kSeconds), "--user", "alice", "--password", "pa55word"}};
};

// Marked (last) packets of distinct video frames.
std::size_t VideoFrames(const std::vector<std::string>& packets)
{
    std::set<std::string> timestamps;
    for (const std::string& p : packets) {
        if (p.size() >= 12 && (static_cast<unsigned char>(p[1]) & 0x80) != 0)
            timestamps.insert(p.substr(4, 4));
    }
    return timestamps.size();
}

TEST_P(RavlinkRtspPeer, WholeStreamArrivesThenEnds)
{
    ASSERT_GT(m_peer.Port(), 0);
    const Mode& mode = GetParam();
    const std::string url = mode.urlWithoutPort ? "rtsp://alice:pa55word@127.0.0.1/stream"
                                                : m_peer.Url("alice:pa55word");
    StreamRecorder recorder;
    const int32_t id = RVL_Create(url.c_str(), 0);
    RVL_SetTimeout(id, 5000);
    ASSERT_EQ(RVL_SetTransmitMode(id, mode.mode, mode.mode == TRANSMIT_HTTP ? m_peer.Port() : 0),
              RVL_OK);
    RVL_SetMsgCallBack(id, &StreamRecorder::OnMessage, &recorder);
    ASSERT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); },
                                   std::chrono::seconds(20)));
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);

    EXPECT_EQ(recorder.messages, std::vector<int32_t>{RVL_MSG_STREAM_END});
    ASSERT_FALSE(recorder.kinds.empty());
    EXPECT_EQ(recorder.kinds[0], RVL_DATA_SDP);
    EXPECT_EQ(std::count(recorder.kinds.begin(), recorder.kinds.end(), RVL_DATA_SDP), 1);
    EXPECT_NE(recorder.sdp.find("H264"), std::string::npos);
    EXPECT_EQ(VideoFrames(recorder.packets[RVL_DATA_VIDEO]), kSeconds * 25);
    std::size_t audioBytes = 0;
    for (const std::string& p : recorder.packets[RVL_DATA_AUDIO])
        audioBytes += p.size() - 12;
    EXPECT_EQ(audioBytes, kSeconds * 8000);
}

INSTANTIATE_TEST_SUITE_P(Modes, RavlinkRtspPeer,
                         testing::Values(Mode{"Tcp", TRANSMIT_TCP, false},
                                         Mode{"Udp", TRANSMIT_UDP, false},
                                         Mode{"HttpTunnel", TRANSMIT_HTTP, false},
                                         Mode{"HttpTunnelOnTheGivenPort", TRANSMIT_HTTP, true}),
                         [](const testing::TestParamInfo<Mode>& info) { return info.param.name; });

// A camera lost mid-stream is a lost stream (message 2), never the end its server announced
// (message 1), whichever way RTP came: a server that dies, and a connection cut on the way (a NAT
// or firewall time-out, a link that flaps) while the server keeps listening.
struct Loss {
    const char* name;
    int32_t mode;
    bool cut;  // the relay cuts the connection; else the server is killed
};

class RavlinkRtspPeerLost : public testing::TestWithParam<Loss> {};

TEST_P(RavlinkRtspPeerLost, LostCameraIsReportedLost)
{
    GstRtspPeerProcess peer({"--seconds", "60", "--live", "1"});
    ASSERT_GT(peer.Port(), 0);
    TcpRelay relay(peer.Port());
    ASSERT_GT(relay.Port(), 0);
    StreamRecorder recorder;
    const int32_t id = RVL_Create(relay.Url().c_str(), 0);
    RVL_SetTimeout(id, 5000);
    ASSERT_EQ(RVL_SetTransmitMode(id, GetParam().mode, 0), RVL_OK);
    RVL_SetMsgCallBack(id, &StreamRecorder::OnMessage, &recorder);
    ASSERT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_OK);
    ASSERT_TRUE(recorder.WaitUntil(
        [](const StreamRecorder& r) { return r.packets.count(RVL_DATA_VIDEO) != 0; },
        std::chrono::seconds(10)));
    if (GetParam().cut)
        relay.Cut();
    else
        peer.Kill();
    ASSERT_TRUE(recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); },
                                   std::chrono::seconds(10)));
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{STREAM_CLOSE});
}

INSTANTIATE_TEST_SUITE_P(Ways, RavlinkRtspPeerLost,
                         testing::Values(Loss{"KilledTcp", TRANSMIT_TCP, false},
                                         Loss{"KilledUdp", TRANSMIT_UDP, false},
                                         Loss{"CutTcp", TRANSMIT_TCP, true},
                                         Loss{"CutUdp", TRANSMIT_UDP, true}),
                         [](const testing::TestParamInfo<Loss>& info) { return info.param.name; });

TEST(RavlinkRtspPeerAuth, WrongPasswordGivesAuthenticationError)
{
    GstRtspPeerProcess peer({"--seconds", "1", "--user", "alice", "--password", "pa55word"});
    ASSERT_GT(peer.Port(), 0);
    for (const char* credentials : {"alice:wrong", "mallory:pa55word", ""}) {
        StreamRecorder recorder;
        const int32_t id = RVL_Create(peer.Url(credentials).c_str(), 0);
        RVL_SetTimeout(id, 5000);
        EXPECT_EQ(RVL_Open(id, &StreamRecorder::OnData, &recorder), RVL_ERR_AUTHENTICATION)
            << "credentials \"" << credentials << "\"";
        EXPECT_EQ(RVL_Destroy(id), RVL_OK);
        EXPECT_TRUE(recorder.kinds.empty());
    }
}

}  // namespace
