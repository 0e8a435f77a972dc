// The stream-client layer's C interface on RTSP URLs, through the real RTSP client plug-in (loaded
// from the program folder) against a scripted RTSP server: the SDP and whole RTP packets by kind,
// the result codes, the bound of the whole open, a peer that goes away, and close while data flows.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "PendingOpenCheck.h"
#include "Ravlink.h"
#include "RtpTestPackets.h"
#include "ScriptedRtspServer.h"
#include "StreamRecorder.h"
#include "TestHttpServer.h"

using namespace std::chrono_literals;
using testhttp::StreamRecorder;
using testpeer::RtspRequest;
using testpeer::ScriptedRtspServer;

namespace {

std::string AsText(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A session on `url` over interleaved TCP with the recorder's callbacks; RVL_Open's result.
int32_t OpenRtsp(const std::string& url, StreamRecorder& recorder, int32_t timeoutMs, int32_t* id)
{
    *id = RVL_Create(url.c_str(), 0);
    EXPECT_GE(*id, 0);
    RVL_SetTimeout(*id, timeoutMs);
    EXPECT_EQ(RVL_SetTransmitMode(*id, TRANSMIT_TCP, 0), RVL_OK);
    RVL_SetMsgCallBack(*id, &StreamRecorder::OnMessage, &recorder);
    return RVL_Open(*id, &StreamRecorder::OnData, &recorder);
}

TEST(RavlinkRtsp, SdpThenWholePacketsByKindUntilClose)
{
    ScriptedRtspServer server;
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_EQ(OpenRtsp(server.Url(), recorder, 3000, &id), RVL_OK);
    const auto video = testpackets::RtpPacket(96, 1, 0xAA, 1400);
    const auto audio = testpackets::RtpPacket(8, 7, 0xBB, 172);
    ASSERT_TRUE(server.SendInterleaved(0, video));
    ASSERT_TRUE(server.SendInterleaved(2, audio));
    ASSERT_TRUE(
        recorder.WaitUntil([](const StreamRecorder& r) { return r.kinds.size() >= 3; }, 3s));

    // The packets keep coming while the host closes.
    std::atomic<bool> sending{true};
    std::thread pump([&] {
        for (uint16_t seq = 2; sending; ++seq) {
            server.SendInterleaved(0, testpackets::RtpPacket(96, seq, 0xAA));
            std::this_thread::sleep_for(1ms);
        }
    });
    EXPECT_TRUE(
        recorder.WaitUntil([](const StreamRecorder& r) { return r.kinds.size() >= 8; }, 5s));
    EXPECT_EQ(RVL_Close(id), RVL_OK);
    recorder.MarkClosed();
    std::this_thread::sleep_for(50ms);
    sending = false;
    pump.join();
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    EXPECT_EQ(recorder.LateCalls(), 0);
    EXPECT_TRUE(server.WaitFor("TEARDOWN", 1, 2s));

    ASSERT_GE(recorder.kinds.size(), 3u);
    EXPECT_EQ(recorder.kinds[0], RVL_DATA_SDP);
    EXPECT_EQ(recorder.sdp, ScriptedRtspServer::DefaultSdp());
    EXPECT_EQ(recorder.kinds[1], RVL_DATA_VIDEO);
    EXPECT_EQ(recorder.kinds[2], RVL_DATA_AUDIO);
    EXPECT_EQ(recorder.packets[RVL_DATA_VIDEO].front(), AsText(video));
    EXPECT_EQ(recorder.packets[RVL_DATA_AUDIO], std::vector<std::string>{AsText(audio)});
    for (int32_t callId : recorder.ids)
        EXPECT_EQ(callId, id);
    EXPECT_TRUE(recorder.messages.empty());
}

struct RtspFailure {
    const char* name;
    std::function<void(ScriptedRtspServer&)> script;  // none: nothing listens on the port
    const char* credentials;                          // put before the host in the URL
    int32_t timeoutMs;
    int32_t expected;
    const char* host = nullptr;  // instead of the server's address and port
};

class RavlinkRtspOpenFailure : public testing::TestWithParam<RtspFailure> {};

TEST_P(RavlinkRtspOpenFailure, GivesItsCodeWithinTheBound)
{
    const RtspFailure& failure = GetParam();
    auto server = std::make_unique<ScriptedRtspServer>();
    const int port = server->Port();
    if (failure.script)
        failure.script(*server);
    else
        server.reset();  // nothing listens on the port any more
    StreamRecorder recorder;
    int32_t id = -1;
    const std::string host =
        failure.host != nullptr ? failure.host : "127.0.0.1:" + std::to_string(port);
    const std::string url = "rtsp://" + std::string(failure.credentials) + host + "/live";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenRtsp(url, recorder, failure.timeoutMs, &id), failure.expected);
    EXPECT_LT(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(failure.timeoutMs) + 1000ms);
    EXPECT_EQ(RVL_Destroy(id), RVL_OK);
    recorder.MarkClosed();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(recorder.LateCalls(), 0);
    EXPECT_TRUE(recorder.messages.empty());  // the plug-in's reason is the layer's, not the host's
}

void RefuseEveryPassword(ScriptedRtspServer& server)
{
    server.SetScript([](const RtspRequest&) -> std::optional<std::string> {
        return std::string(
            "RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", "
            "nonce=\"n\"\r\n\r\n");
    });
}

// A live server that knows no stream at the URL's path.
void KnowNoSuchStream(ScriptedRtspServer& server)
{
    server.SetScript([&server](const RtspRequest& request) -> std::optional<std::string> {
        if (request.method == "DESCRIBE")
            return std::string("RTSP/1.0 404 Not Found\r\n\r\n");
        return server.DefaultAnswer(request);
    });
}

void NeverAnswer(ScriptedRtspServer& server)
{
    server.SetScript([](const RtspRequest&) -> std::optional<std::string> { return std::nullopt; });
}

// Each answer comes well within the time-out, but the open as a whole takes longer.
void AnswerSlowly(ScriptedRtspServer& server)
{
    server.SetScript([&server](const RtspRequest& request) {
        std::this_thread::sleep_for(250ms);
        return server.DefaultAnswer(request);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RavlinkRtspOpenFailure,
    testing::Values(RtspFailure{"WrongPassword", RefuseEveryPassword, "admin:wrong@", 3000,
                                RVL_ERR_AUTHENTICATION},
                    RtspFailure{"SilentServer", NeverAnswer, "", 500, RVL_ERR_TIMEOUT},
                    RtspFailure{"SlowServer", AnswerSlowly, "", 600, RVL_ERR_TIMEOUT},
                    RtspFailure{"ClosedPort", nullptr, "", 3000, RVL_ERR_REFUSED},
                    RtspFailure{"UnknownHost", nullptr, "", 3000, RVL_ERR_NOT_FOUND,
                                "camera.invalid"},
                    RtspFailure{"UnknownStream", KnowNoSuchStream, "", 3000, RVL_ERR_NOT_FOUND}),
    [](const testing::TestParamInfo<RtspFailure>& info) { return info.param.name; });

TEST(RavlinkRtsp, PeerThatGoesAwayEndsTheStream)
{
    auto server = std::make_unique<ScriptedRtspServer>();
    StreamRecorder recorder;
    int32_t id = -1;
    ASSERT_EQ(OpenRtsp(server->Url(), recorder, 3000, &id), RVL_OK);
    server.reset();
    ASSERT_TRUE(
        recorder.WaitUntil([](const StreamRecorder& r) { return !r.messages.empty(); }, 5s));
    RVL_Destroy(id);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_TRUE(recorder.messages[0] == RVL_MSG_STREAM_END || recorder.messages[0] == STREAM_CLOSE);
}

TEST(RavlinkRtsp, CloseFromAnotherThreadEndsAPendingOpen)
{
    ScriptedRtspServer server;
    NeverAnswer(server);
    testhttp::ExpectCloseEndsPendingOpen(server.Url(),
                                         [&server] { return !server.Requests().empty(); });
}

}  // namespace
