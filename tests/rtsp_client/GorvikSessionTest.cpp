// The plug-in end to end against a scripted RTSP server on 127.0.0.1, loaded as a host loads it:
// request sequences, authentication, the transport switch, time-outs, keep-alive, BYE and Close.
#include <gtest/gtest.h>

#include <gst/rtsp/gstrtspdefs.h>

#include <unistd.h>
#include <chrono>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "GorvikHost.h"
#include "ScriptedRtspServer.h"
#include "TcpRelay.h"
#include "sdk/rtspcore/RtpTestPackets.h"

using namespace std::chrono_literals;
using testpeer::GorvikHost;
using testpeer::HostStream;
using testpeer::RtspRequest;
using testpeer::ScriptedRtspServer;
using testpeer::TcpRelay;

namespace {

std::string TempLog()
{
    char name[] = "/tmp/gorviklogXXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        close(fd);
    }
    return name;
}

class GorvikSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_logFile = TempLog();
        host = std::make_unique<GorvikHost>(m_logFile);
        ASSERT_TRUE(host->Loaded());
    }
    void TearDown() override
    {
        host.reset();
        std::remove(m_logFile.c_str());
    }

    std::unique_ptr<HostStream> Stream(const std::string& url, uint32_t mode,
                                       int32_t timeoutMs = 2000)
    {
        auto s = host->NewStream(url, mode, timeoutMs);
        EXPECT_TRUE(s);
        return s;
    }

    ScriptedRtspServer server;
    std::unique_ptr<GorvikHost> host;
    std::string m_logFile;
};

}  // namespace

TEST_F(GorvikSessionTest, TcpSessionDeliversWholePacketsByKindAndTearsDownOnce)
{
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    EXPECT_EQ(s->param.nClosed, 0);
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 5u);
    const auto methods = server.Methods();
    EXPECT_EQ(std::vector<std::string>(methods.begin(), methods.begin() + 5),
              (std::vector<std::string>{"OPTIONS", "DESCRIBE", "SETUP", "SETUP", "PLAY"}));
    EXPECT_EQ(requests[2].url, server.Url() + "/track1");
    EXPECT_EQ(requests[2].Header("transport"), "RTP/AVP/TCP;unicast;interleaved=0-1");
    EXPECT_EQ(requests[3].Header("transport"), "RTP/AVP/TCP;unicast;interleaved=2-3");
    EXPECT_EQ(requests[4].method, "PLAY");
    EXPECT_EQ(requests[4].Header("session"), "12345678");
    EXPECT_EQ(requests[0].Header("user-agent"), "GorvikTest (Brisko-Mirovo1.0)");
    for (size_t i = 1; i < requests.size(); ++i) {
        EXPECT_EQ(requests[i].CSeq(), requests[i - 1].CSeq() + 1);
    }

    const auto sdp = s->Data();
    ASSERT_FALSE(sdp.empty());
    EXPECT_EQ(sdp[0].type, RVL_DATA_SDP);
    EXPECT_EQ(std::string(sdp[0].bytes.begin(), sdp[0].bytes.end()),
              ScriptedRtspServer::DefaultSdp());
    EXPECT_EQ(sdp[0].thread, std::this_thread::get_id());

    const auto video = testpackets::RtpPacket(96, 1, 0xAA, 1400);
    const auto audio = testpackets::RtpPacket(8, 7, 0xBB, 172);
    ASSERT_TRUE(server.SendInterleaved(0, video));
    ASSERT_TRUE(server.SendInterleaved(2, audio));
    ASSERT_TRUE(s->WaitForMedia(2, 3s));
    const auto data = s->Data();
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[1].type, RVL_DATA_VIDEO);
    EXPECT_EQ(data[1].bytes, video);
    EXPECT_EQ(data[2].type, RVL_DATA_AUDIO);
    EXPECT_EQ(data[2].bytes, audio);
    EXPECT_NE(data[1].thread, std::this_thread::get_id());  // the receive thread
    EXPECT_GT(s->param.tvLastData[0], 0);

    EXPECT_EQ(s->Close(), 0);
    EXPECT_EQ(s->param.nClosed, 1);
    ASSERT_TRUE(server.WaitFor("TEARDOWN", 1, 2s));
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.Count("TEARDOWN"), 1);
    EXPECT_EQ(s->CallbacksAfterClose(), 0);
}

// The end message says why the session ended, so that its host tells an end the server announced
// from a connection that went away under a running stream (a NAT or firewall that dropped it, a
// link that flapped) while the server is still there.
TEST_F(GorvikSessionTest, EndMessageSaysWhyTheSessionEnded)
{
    struct Case {
        const char* name;
        const char* range;  // of the PLAY answer
        int byes;           // RTCP BYE on this many of the two media before the cut, if any
        bool cut;
        const char* reason;
    };
    const Case cases[] = {
        {"bye of a live stream", "npt=0.000-", 2, false, GORVIK_END_BYE},
        {"bye at the end of the range", "npt=0.000-10.000", 2, false, GORVIK_END_RANGE},
        {"connection cut", "npt=0.000-", 0, true, GORVIK_END_CONNECTION_CLOSED},
        {"cut after one bye", "npt=0.000-10.000", 1, true, GORVIK_END_CONNECTION_CLOSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string range = c.range;
        server.SetScript([this, range](const RtspRequest& request) -> std::optional<std::string> {
            if (request.method == "PLAY")
                return "RTSP/1.0 200 OK\r\nRange: " + range + "\r\nScale: 1.0\r\n\r\n";
            return server.DefaultAnswer(request);
        });
        TcpRelay relay(server.Port());
        ASSERT_GT(relay.Port(), 0);
        auto s = Stream(relay.Url("/live"), TRANSMIT_TCP);
        ASSERT_EQ(s->Open(), 0);
        const uint32_t ssrcs[] = {0xAA, 0xBB};
        const uint8_t payloadTypes[] = {96, 8};
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(server.SendInterleaved(
                2 * i, testpackets::RtpPacket(payloadTypes[i], 1, ssrcs[i])));
        }
        ASSERT_TRUE(s->WaitForMedia(2, 3s));
        for (int i = 0; i < c.byes; ++i)
            ASSERT_TRUE(server.SendInterleaved(2 * i + 1, testpackets::RtcpBye(ssrcs[i])));
        if (c.cut) {
            // The BYE is read before the cut: a sound packet sent after it on the same connection
            // has been handed on.
            ASSERT_TRUE(server.SendInterleaved(2, testpackets::RtpPacket(8, 2, 0xBB)));
            ASSERT_TRUE(s->WaitForMedia(3, 3s));
            relay.Cut();
        }
        EXPECT_TRUE(s->WaitForMessage(3s));
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(s->MessageTexts(), std::vector<std::string>{c.reason});
        EXPECT_EQ(s->Close(), 0);
    }
}

// A live stream's sound and reports must not wait for its pictures: right after a large video
// frame, a small packet that comes alone is handed on as soon as it is read. Each wait is measured
// from the server's send to the host's callback; the median of several keeps one slow wake-up of a
// loaded machine from deciding, and its bound is a fraction of any hold that would save a wake-up.
TEST_F(GorvikSessionTest, ASmallPacketAloneIsHandedOnAtOnce)
{
    constexpr size_t kRounds = 7;
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    std::vector<int64_t> waitsMs;
    for (size_t i = 0; i < kRounds; ++i) {
        auto frame = testpackets::RtpPacket(96, static_cast<uint16_t>(i), 0xAA, 6000);
        frame[1] |= 0x80;  // the marker: the frame is complete
        ASSERT_TRUE(server.SendInterleaved(0, frame));
        ASSERT_TRUE(s->WaitForMedia(2 * i + 1, 3s)) << "frame " << i;
        const auto sent = std::chrono::steady_clock::now();
        ASSERT_TRUE(server.SendInterleaved(
            2, testpackets::RtpPacket(8, static_cast<uint16_t>(i), 0xBB, 172)));
        ASSERT_TRUE(s->WaitForMedia(2 * i + 2, 3s)) << "sound packet " << i;
        waitsMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - sent)
                              .count());
    }
    std::sort(waitsMs.begin(), waitsMs.end());
    EXPECT_LT(waitsMs[kRounds / 2], 40) << "median wait in ms";
    EXPECT_EQ(s->Close(), 0);
}

TEST_F(GorvikSessionTest, UdpSessionTakesMediaOnlyFromTheServerPorts)
{
    auto s = Stream(server.Url(), TRANSMIT_UDP);
    ASSERT_EQ(s->Open(), 0);
    const auto requests = server.Requests();
    EXPECT_NE(requests[2].Header("transport").find("RTP/AVP;unicast;client_port="),
              std::string::npos);

    const auto injected = testpackets::RtpPacket(96, 1, 0xAA);
    ASSERT_TRUE(server.SendUdp(0, false, injected, /*fromForeignPort=*/true));
    const auto genuine = testpackets::RtpPacket(96, 2, 0xAA);
    ASSERT_TRUE(server.SendUdp(0, false, genuine));
    ASSERT_TRUE(s->WaitForMedia(1, 3s));
    std::this_thread::sleep_for(100ms);
    const auto data = s->Data();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].bytes, genuine);

    // A BYE from elsewhere, or for a foreign SSRC, ends nothing.
    ASSERT_TRUE(server.SendUdp(0, true, testpackets::RtcpBye(0xAA), true));
    ASSERT_TRUE(server.SendUdp(0, true, testpackets::RtcpBye(0x77)));
    ASSERT_TRUE(server.SendUdp(1, false, testpackets::RtpPacket(8, 5, 0xBB)));
    ASSERT_TRUE(s->WaitForMedia(2, 3s));
    // BYE on the video subsession: the audio sink still runs, so no message yet.
    ASSERT_TRUE(server.SendUdp(0, true, testpackets::RtcpBye(0xAA)));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(s->Messages(), 0);
    ASSERT_TRUE(server.SendUdp(1, true, testpackets::RtcpBye(0xBB)));
    EXPECT_TRUE(s->WaitForMessage(3s));
    EXPECT_EQ(s->Messages(), 1);
    EXPECT_NE(host->LogText().find("Wait for Sink"), std::string::npos);

    EXPECT_EQ(s->Close(), 0);
    // Every sink had ended already: nothing to tear down.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(server.Count("TEARDOWN"), 0);
}

TEST_F(GorvikSessionTest, DigestChallengeAnsweredAndCredentialsNeverLogged)
{
    const char* realm = "scripted";
    const char* nonce = "0123456789abcdef";
    // A request still on its way when this body returns reaches the script afterwards: the script
    // keeps its own copies of the locals.
    server.SetScript([&, realm, nonce](const RtspRequest& r) -> std::optional<std::string> {
        const std::string auth = r.Header("authorization");
        const std::string uriKey = "uri=\"";
        const auto u = auth.find(uriKey);
        bool valid = false;
        if (auth.compare(0, 7, "Digest ") == 0 && u != std::string::npos) {
            const std::string uri = auth.substr(
                u + uriKey.size(), auth.find('"', u + uriKey.size()) - u - uriKey.size());
            gchar* expected = gst_rtsp_generate_digest_auth_response(
                nullptr, r.method.c_str(), realm, "alice", "s3cret!", uri.c_str(), nonce);
            valid = auth.find(std::string("response=\"") + expected + "\"") != std::string::npos;
            g_free(expected);
        }
        if (!valid) {
            // Basic is on offer too: the client must still choose Digest.
            return "RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"scripted\"\r\n"
                   "WWW-Authenticate: Digest realm=\"" +
                   std::string(realm) + "\", nonce=\"" + nonce + "\"\r\n\r\n";
        }
        return server.DefaultAnswer(r);
    });
    auto s = Stream("rtsp://alice:s3cret!@127.0.0.1:" + std::to_string(server.Port()) + "/live",
                    TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    EXPECT_EQ(s->UrlNow(), server.Url());
    for (const auto& r : server.Requests()) {
        EXPECT_EQ(r.Header("authorization").find("Basic"), std::string::npos);
    }
    s->Close();
    // The URL has lost its credentials; the stream kept them for the next Open.
    ASSERT_EQ(s->Open(), 0);
    EXPECT_EQ(s->UrlNow(), server.Url());
    s->Close();
    const std::string log = host->LogText();
    EXPECT_NE(log.find("sendRequest"), std::string::npos);
    EXPECT_EQ(log.find("s3cret"), std::string::npos);
    EXPECT_EQ(log.find("Authorization"), std::string::npos);
}

TEST_F(GorvikSessionTest, RefusedCredentialsGiveNotAuthorisedWithoutASecondAttempt)
{
    server.SetScript([](const RtspRequest&) -> std::optional<std::string> {
        return std::string(
            "RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Digest realm=\"r\", "
            "nonce=\"n\"\r\n\r\n");
    });
    auto s = Stream("rtsp://bob:wrong@127.0.0.1:" + std::to_string(server.Port()) + "/live",
                    TRANSMIT_TCP);
    EXPECT_EQ(s->Open(), GORVIK_ERR_NOT_AUTHORISED);
    EXPECT_EQ(s->param.nClosed, 1);
    EXPECT_EQ(server.Count("OPTIONS"), 2);  // the plain request and one answer to the challenge
    EXPECT_EQ(server.Count("DESCRIBE"), 0);
    EXPECT_EQ(server.Count("TEARDOWN"), 0);
    EXPECT_EQ(s->param.uMode, static_cast<uint32_t>(TRANSMIT_TCP));
}

TEST_F(GorvikSessionTest, UnsupportedTransportSwitchesToUdpOnce)
{
    server.SetScript([&](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "SETUP" && r.Header("transport").find("TCP") != std::string::npos) {
            return std::string("RTSP/1.0 461 Unsupported Transport\r\n\r\n");
        }
        return server.DefaultAnswer(r);
    });
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    EXPECT_EQ(s->param.uMode, static_cast<uint32_t>(TRANSMIT_UDP));
    EXPECT_EQ(server.Count("OPTIONS"), 2);
    EXPECT_EQ(server.Count("PLAY"), 1);
    // The SDP goes to the host once per usable DESCRIBE answer.
    int sdpCount = 0;
    for (const auto& d : s->Data()) {
        sdpCount += d.type == RVL_DATA_SDP ? 1 : 0;
    }
    EXPECT_EQ(sdpCount, 2);
    s->Close();
}

TEST_F(GorvikSessionTest, FailedSwitchRestoresTheModeAndOtherFailuresDoNotSwitch)
{
    ScriptedRtspServer::Script refuseSetup =
        [&](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "SETUP") {
            return std::string("RTSP/1.0 461 Unsupported Transport\r\n\r\n");
        }
        return server.DefaultAnswer(r);
    };
    server.SetScript(refuseSetup);
    auto s = Stream(server.Url(), TRANSMIT_HTTP);
    EXPECT_EQ(s->Open(), GORVIK_ERR_OTHER);
    EXPECT_EQ(server.Count("OPTIONS"), 2);
    EXPECT_EQ(s->param.uMode, static_cast<uint32_t>(TRANSMIT_HTTP));

    // A description without media is no transport problem: one attempt only.
    ScriptedRtspServer second;
    second.SetSdp("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=empty\r\nt=0 0\r\n");
    auto t = Stream(second.Url(), TRANSMIT_TCP);
    EXPECT_EQ(t->Open(), GORVIK_ERR_OTHER);
    EXPECT_EQ(second.Count("DESCRIBE"), 1);
    EXPECT_EQ(t->param.uMode, static_cast<uint32_t>(TRANSMIT_TCP));
}

TEST_F(GorvikSessionTest, FailedSetupStopsBeforePlayAndOtherMediaAreNotSetUp)
{
    server.SetSdp(
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=three\r\nt=0 0\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n"
        "m=application 0 RTP/AVP 107\r\na=control:track2\r\n"
        "m=audio 0 RTP/AVP 0\r\na=control:track3\r\n");
    server.SetScript([&](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "SETUP" && r.url.find("track3") != std::string::npos) {
            return std::string("RTSP/1.0 404 Not Found\r\n\r\n");
        }
        return server.DefaultAnswer(r);
    });
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    EXPECT_EQ(s->Open(), GORVIK_ERR_OTHER);
    std::vector<std::string> setups;
    for (const auto& r : server.Requests()) {
        if (r.method == "SETUP") {
            setups.push_back(r.url.substr(r.url.rfind('/') + 1));
        }
    }
    EXPECT_EQ(setups, (std::vector<std::string>{"track1", "track3"}));
    EXPECT_EQ(server.Count("PLAY"), 0);
    EXPECT_EQ(server.Count("OPTIONS"), 1);  // not a transport problem: no switch
    // The video sink had started: closing the failed session tears it down once.
    EXPECT_TRUE(server.WaitFor("TEARDOWN", 1, 2s));
}

TEST_F(GorvikSessionTest, ZeroTimeoutFailsEveryStep)
{
    auto s = Stream(server.Url(), TRANSMIT_TCP, 0);
    EXPECT_EQ(s->Open(), GORVIK_ERR_TIMEOUT);
    EXPECT_EQ(server.Count("DESCRIBE"), 0);
    EXPECT_EQ(server.Count("TEARDOWN"), 0);
}

TEST_F(GorvikSessionTest, UnansweredPlayTimesOut)
{
    server.SetScript([&](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "PLAY") {
            return std::nullopt;
        }
        return server.DefaultAnswer(r);
    });
    auto s = Stream(server.Url(), TRANSMIT_TCP, 300);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s->Open(), GORVIK_ERR_TIMEOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 290ms);
    EXPECT_LT(took, 3s);
    EXPECT_EQ(s->param.nClosed, 1);
}

TEST_F(GorvikSessionTest, ConnectionRefusedAndBadUrls)
{
    int freePort = 0;
    {
        ScriptedRtspServer gone;
        freePort = gone.Port();
    }
    auto refused =
        Stream("rtsp://127.0.0.1:" + std::to_string(freePort) + "/x", TRANSMIT_TCP, 1000);
    EXPECT_EQ(refused->Open(), GORVIK_ERR_CONNECT);

    auto http = Stream("http://127.0.0.1/x", TRANSMIT_TCP);
    EXPECT_EQ(http->Open(), GORVIK_ERR_BAD_PARAMETER);
    auto dangling = Stream("rtsp://user:topsecret@", TRANSMIT_TCP);
    EXPECT_EQ(dangling->Open(), GORVIK_ERR_BAD_PARAMETER);
    const std::string log = host->LogText();
    EXPECT_NE(log.find("No more string after skip [@]"), std::string::npos);
    EXPECT_EQ(log.find("topsecret"), std::string::npos);
}

TEST_F(GorvikSessionTest, KeepAliveAndReceiverReportsRunOnTheirOwnTimers)
{
    server.SetSessionTimeout(1);  // interval 4 s, the shortest
    server.SetScript([&](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "GET_PARAMETER") {
            return std::nullopt;  // never answered: the timer must go on anyway
        }
        return server.DefaultAnswer(r);
    });
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    ASSERT_TRUE(server.WaitFor("GET_PARAMETER", 2, 6s));
    // Receiver reports go back on each subsession's RTCP channel every 5 s: two rounds of them
    // bound the wait, so that a loaded machine only makes it longer.
    std::set<int> reportChannels;
    for (const auto deadline = std::chrono::steady_clock::now() + 10s;
         reportChannels.size() < 2 && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        for (const auto& [channel, bytes] : server.ClientPackets()) {
            if (bytes.size() >= 8 && bytes[1] == 201) {
                reportChannels.insert(channel);
            }
        }
    }
    EXPECT_EQ(reportChannels, (std::set<int>{1, 3}));
    s->Close();
    std::vector<RtspRequest> keepAlives;
    RtspRequest play;
    for (const auto& r : server.Requests()) {
        if (r.method == "GET_PARAMETER") {
            keepAlives.push_back(r);
        } else if (r.method == "PLAY") {
            play = r;
        }
    }
    EXPECT_LT(keepAlives[0].at - play.at, 1s);
    const auto gap = keepAlives[1].at - keepAlives[0].at;
    EXPECT_GT(gap, 3500ms);
    EXPECT_LT(gap, 5000ms);
    EXPECT_EQ(keepAlives[0].Header("session"), "12345678");
}

TEST_F(GorvikSessionTest, NoKeepAliveUnlessOffered)
{
    server.SetOffersGetParameter(false);
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    EXPECT_FALSE(server.WaitFor("GET_PARAMETER", 1, 500ms));
    s->Close();
}

TEST_F(GorvikSessionTest, CloseOfASilentStreamReturnsAtOnceAndStopsCallbacks)
{
    server.SetOffersGetParameter(false);
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    std::atomic<bool> sending{true};
    std::thread pump([&] {
        for (uint16_t seq = 0; sending; ++seq) {
            server.SendInterleaved(0, testpackets::RtpPacket(96, seq, 0xAA));
            std::this_thread::sleep_for(1ms);
        }
    });
    ASSERT_TRUE(s->WaitForMedia(20, 3s));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(s->Close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    std::this_thread::sleep_for(50ms);
    sending = false;
    pump.join();
    EXPECT_EQ(s->CallbacksAfterClose(), 0);

    // Silent: nothing flows, no keep-alive is due; Close must not wait for an event.
    auto quiet = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(quiet->Open(), 0);
    const auto quietStart = std::chrono::steady_clock::now();
    EXPECT_EQ(quiet->Close(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - quietStart, 500ms);
}

TEST_F(GorvikSessionTest, OversizedPacketDroppedWholeWithALogLine)
{
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    ASSERT_TRUE(server.SendInterleaved(0, testpackets::RtpPacket(96, 1, 0xAA, 9300)));
    const auto next = testpackets::RtpPacket(96, 2, 0xAA, 9216);
    ASSERT_TRUE(server.SendInterleaved(0, next));
    ASSERT_TRUE(s->WaitForMedia(1, 3s));
    std::this_thread::sleep_for(100ms);
    const auto data = s->Data();
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[1].bytes, next);
    EXPECT_NE(host->LogText().find("Data is truncated [84] bytes"), std::string::npos);
    s->Close();
}

TEST_F(GorvikSessionTest, ScaleChangeSendsPlayOnTheReceiveThread)
{
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    EXPECT_EQ(s->SetScale(2.0f), 0);
    ASSERT_TRUE(server.WaitFor("PLAY", 2, 2s));
    const auto requests = server.Requests();
    std::string scale;
    for (const auto& r : requests) {
        if (r.method == "PLAY") {
            scale = r.Header("scale");
        }
    }
    EXPECT_EQ(std::stof(scale), 2.0f);
    s->Close();
}

TEST_F(GorvikSessionTest, DestroyingAnOpenStreamClosesItFirst)
{
    auto s = Stream(server.Url(), TRANSMIT_TCP);
    ASSERT_EQ(s->Open(), 0);
    server.SendInterleaved(0, testpackets::RtpPacket(96, 1, 0xAA));
    EXPECT_EQ(host->m_destroy(s->stream), 0);
    s->stream = nullptr;
    EXPECT_EQ(s->param.nClosed, 1);
    EXPECT_TRUE(server.WaitFor("TEARDOWN", 1, 2s));
}

TEST_F(GorvikSessionTest, ModuleInterfaceRefusesBadArguments)
{
    StreamParam param{};
    INetStream* created = nullptr;
    EXPECT_EQ(host->m_create(&param, nullptr), GORVIK_ERR_BAD_PARAMETER);
    EXPECT_EQ(host->m_create(nullptr, &created), GORVIK_ERR_BAD_PARAMETER);
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(host->m_destroy(nullptr), GORVIK_ERR_BAD_PARAMETER);

    auto s = Stream(server.Url(), TRANSMIT_TCP);
    const RvlDataCallback onData = s->param.pfnData;
    s->param.pfnData = nullptr;
    EXPECT_EQ(s->Open(), GORVIK_ERR_BAD_PARAMETER);
    EXPECT_EQ(s->param.nClosed, 1);
    EXPECT_EQ(server.Requests().size(), 0u);

    // A block that says "open" already: nothing to do, nothing sent.
    s->param.pfnData = onData;
    s->param.nClosed = 0;
    EXPECT_EQ(s->Open(), 0);
    EXPECT_EQ(server.Requests().size(), 0u);
    s->param.nClosed = 1;

    const float before = s->param.fScale;
    EXPECT_EQ(s->SetScale(4.0f, 1), GORVIK_ERR_NOT_SUPPORTED);
    EXPECT_EQ(s->param.fScale, before);
    EXPECT_EQ(s->SetScale(4.0f, 0), GORVIK_ERR_WRONG_STATE);
    EXPECT_EQ(s->param.fScale, 4.0f);

    EXPECT_EQ(s->stream->SetParam(nullptr, 0), GORVIK_ERR_BAD_PARAMETER);

    s->param.nClosed = 7;
    EXPECT_EQ(s->Close(), 0);
    EXPECT_EQ(s->param.nClosed, 1);
}
