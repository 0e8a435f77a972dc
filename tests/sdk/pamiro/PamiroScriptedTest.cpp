// The layer against a scripted RTSP server, for what a real server does not show on demand: which
// challenge the login answers, the stream URL of a channel, a device that refuses a stream or never
// answers, the keep-alive of a running stream, UDP for a device that refuses interleaving (or
// every transport) and a device that sends its sound later than the pictures of the same moment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Pamiro.h"
#include "ScriptedRtspServer.h"
#include "SettingsFile.h"
#include "StreamRecorder.h"
#include "media/rtp/RtpPacket.h"
#include "sdk/rtspcore/RtpTestPackets.h"
#include "testkit/FfmpegMedia.h"

using namespace std::chrono_literals;
using testpeer::RtspRequest;
using testpeer::ScriptedRtspServer;

namespace {

constexpr const char* kPassword = "pa55word";
constexpr const char* kUnsupportedTransport = "RTSP/1.0 461 Unsupported Transport\r\n\r\n";

class PamiroScripted : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.Activate());
        ASSERT_GT(m_server.Port(), 0);
        ASSERT_EQ(PAMIRO_Init(), 1);
    }

    void TearDown() override { EXPECT_EQ(PAMIRO_Cleanup(), 1); }

    int32_t Login(PAMIRO_DEVICE_INFO* info = nullptr)
    {
        return PAMIRO_Login("127.0.0.1", static_cast<uint16_t>(m_server.Port()), "alice", kPassword,
                            info);
    }

    // Channel 1's main stream from a device that answers a SETUP of RTP over the connection with
    // `refusal` and sends it over UDP instead; the handle once the header block came, else -1.
    int32_t PlayOverUdp(int32_t id, pamiro_test::StreamRecorder& recorder,
                        const std::string& refusal = kUnsupportedTransport)
    {
        m_server.SetScript([this, refusal](const RtspRequest& r) -> std::optional<std::string> {
            if (r.method == "SETUP" &&
                r.Header("transport").find("interleaved") != std::string::npos) {
                return refusal;
            }
            return m_server.DefaultAnswer(r);
        });
        PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
        const int32_t handle =
            PAMIRO_RealPlay_V30(id, &client, &pamiro_test::StreamRecorder::Callback, &recorder, 0);
        return handle >= 0 && recorder.WaitForBlocks(1, 10s) ? handle : -1;
    }

    ScriptedRtspServer m_server;
    // The shipped stream path, and a short bound for the device that never answers.
    pamiro_test::SettingsFile m_settings{"answer_timeout_ms = 1500\n"};
};

}  // namespace

// A device that offers Basic and Digest gets Digest; the password itself never goes out.
TEST_F(PamiroScripted, LoginAnswersDigestWhenBothAreOffered)
{
    m_server.SetScript([this](const RtspRequest& r) -> std::optional<std::string> {
        if (r.Header("authorization").empty()) {
            return std::string(
                "RTSP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"dev\"\r\n"
                "WWW-Authenticate: Digest realm=\"dev\", nonce=\"4f2a\"\r\n\r\n");
        }
        return m_server.DefaultAnswer(r);
    });
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    const auto requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "DESCRIBE");
    EXPECT_EQ(requests[1].Header("authorization").rfind("Digest ", 0), 0u)
        << requests[1].Header("authorization");
    for (const RtspRequest& r : requests) {
        for (const auto& [name, value] : r.headers) {
            EXPECT_EQ(value.find(kPassword), std::string::npos) << name;
            EXPECT_EQ(value.find("cGE1NXdvcmQ"), std::string::npos) << name;  // base64 of it
        }
    }
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

// The shipped layout: "/ch<channel>/main" or "/sub"; the login asks for channel 1's main stream.
TEST_F(PamiroScripted, ChannelStreamUrlsAndARefusedStream)
{
    m_server.SetScript([this](const RtspRequest& r) -> std::optional<std::string> {
        if (r.url.find("/ch2/") != std::string::npos) {
            return std::string("RTSP/1.0 404 Not Found\r\n\r\n");
        }
        return m_server.DefaultAnswer(r);
    });
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    const std::string base = "rtsp://127.0.0.1:" + std::to_string(m_server.Port());
    EXPECT_EQ(m_server.Requests().at(0).url, base + "/ch1/main");

    PAMIRO_CLIENT_INFO refused{2, PAMIRO_LINK_SUB, nullptr, nullptr};
    EXPECT_EQ(PAMIRO_RealPlay_V30(id, &refused, nullptr, nullptr, 0), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_DEVICE));
    EXPECT_EQ(m_server.Requests().back().url, base + "/ch2/sub");

    PAMIRO_CLIENT_INFO badMode{1, 2, nullptr, nullptr};
    EXPECT_EQ(PAMIRO_RealPlay_V30(id, &badMode, nullptr, nullptr, 0), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_PARAM));

    pamiro_test::StreamRecorder recorder;
    PAMIRO_CLIENT_INFO sub{7, PAMIRO_LINK_SUB, nullptr, nullptr};
    const int32_t handle =
        PAMIRO_RealPlay_V30(id, &sub, &pamiro_test::StreamRecorder::Callback, &recorder, 0);
    ASSERT_GE(handle, 0);
    const auto requests = m_server.Requests();
    const auto describe = std::find_if(requests.rbegin(), requests.rend(),
                                       [](const RtspRequest& r) { return r.method == "DESCRIBE"; });
    ASSERT_NE(describe, requests.rend());
    EXPECT_EQ(describe->url, base + "/ch7/sub");
    // The device sends no media: the header block alone arrives.
    EXPECT_TRUE(recorder.WaitForBlocks(1, 10s));
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    EXPECT_TRUE(m_server.WaitFor("TEARDOWN", 1, 10s));
    EXPECT_EQ(recorder.Types(), std::vector<uint32_t>{PAMIRO_DATA_HEADER});
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

TEST_F(PamiroScripted, DeviceThatNeverAnswersTimesOut)
{
    m_server.SetScript([](const RtspRequest&) { return std::optional<std::string>(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Login(), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_TIMEOUT));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1400ms);
}

// A device that takes the connection and then says nothing: a cancelled login and a logout while
// the stream opens end their calls as cancelled, long before the answer bound would.
TEST_F(PamiroScripted, LoginAndStreamOpenEndAtOnceWhenCancelled)
{
    pamiro_test::SettingsFile patient{"answer_timeout_ms = 60000\n"};
    ASSERT_TRUE(patient.Activate());
    m_server.SetScript([](const RtspRequest&) { return std::optional<std::string>(); });

    PAMIRO_DEVICE_INFO info{};
    int32_t id = 0;
    uint32_t loginError = PAMIRO_ERR_NONE;
    std::thread login([&] {
        id = Login(&info);
        loginError = PAMIRO_GetLastError();
    });
    ASSERT_TRUE(m_server.WaitFor("DESCRIBE", 1, 10s));
    EXPECT_EQ(PAMIRO_CancelLogin(&info), 1);
    login.join();
    EXPECT_EQ(id, -1);
    EXPECT_EQ(loginError, static_cast<uint32_t>(PAMIRO_ERR_CANCELLED));
    EXPECT_EQ(PAMIRO_CancelLogin(nullptr), 0);

    m_server.SetScript([this](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "PLAY") {
            return std::nullopt;
        }
        return m_server.DefaultAnswer(r);
    });
    id = Login();
    ASSERT_GE(id, 0);
    int32_t handle = 0;
    uint32_t playError = PAMIRO_ERR_NONE;
    std::thread open([&] {
        PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
        handle = PAMIRO_RealPlay_V30(id, &client, nullptr, nullptr, 0);
        playError = PAMIRO_GetLastError();
    });
    ASSERT_TRUE(m_server.WaitFor("PLAY", 1, 10s));
    EXPECT_EQ(PAMIRO_Logout(id), 1);
    open.join();
    EXPECT_EQ(handle, -1);
    EXPECT_EQ(playError, static_cast<uint32_t>(PAMIRO_ERR_CANCELLED));
}

// A session time-out of 2 s: the stream asks GET_PARAMETER every second to keep it.
TEST_F(PamiroScripted, KeepAliveWithinTheSessionTimeout)
{
    // Through the script, which the server reads under its lock.
    m_server.SetScript([this](const RtspRequest& r) {
        std::optional<std::string> answer = m_server.DefaultAnswer(r);
        const std::string session = "Session: 12345678";
        if (r.method == "SETUP" && answer && answer->find(session) != std::string::npos) {
            answer->insert(answer->find(session) + session.size(), ";timeout=2");
        }
        return answer;
    });
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
    const int32_t handle = PAMIRO_RealPlay_V30(id, &client, nullptr, nullptr, 0);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(m_server.WaitFor("GET_PARAMETER", 2, 20s));
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

namespace {

// The ways devices that send over UDP only answer a SETUP of RTP over the connection: the status
// that says so, other refusals, and a grant of UDP in place of what was asked.
struct UdpOnlyAnswer {
    const char* name;
    const char* answer;
};

void PrintTo(const UdpOnlyAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class PamiroUdpOnly : public PamiroScripted, public ::testing::WithParamInterface<UdpOnlyAnswer> {};

}  // namespace

// Such a device sends every medium over UDP; the stream still flows.
TEST_P(PamiroUdpOnly, StreamFlowsOverUdp)
{
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    pamiro_test::StreamRecorder recorder;
    const int32_t handle = PlayOverUdp(id, recorder, GetParam().answer);
    ASSERT_GE(handle, 0) << PAMIRO_GetLastError();
    // One key frame of the description's H.264 video, from the server's port of the first SETUP
    // over UDP.
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, 96, true, 1, 3600, 0x0BADCAFE);
    packet.insert(packet.end(), {0x65, 0x88, 0x84, 0x00, 0x21, 0xFF});
    ASSERT_TRUE(m_server.SendUdp(0, false, packet));
    EXPECT_TRUE(recorder.WaitForBytes(1, 10s));
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    std::vector<std::string> transports;
    for (const RtspRequest& r : m_server.Requests()) {
        if (r.method == "SETUP") {
            transports.push_back(r.Header("transport"));
        }
    }
    ASSERT_GE(transports.size(), 2u);
    EXPECT_NE(transports[0].find("interleaved"), std::string::npos);
    for (std::size_t i = 1; i < transports.size(); ++i) {
        EXPECT_NE(transports[i].find("client_port"), std::string::npos) << transports[i];
    }
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

const UdpOnlyAnswer kUdpOnlyAnswers[] = {
    {"UnsupportedTransport", kUnsupportedTransport},
    {"BadRequest", "RTSP/1.0 400 Bad Request\r\n\r\n"},
    {"NotAcceptable", "RTSP/1.0 406 Not Acceptable\r\n\r\n"},
    {"UdpGrantedInstead",
     "RTSP/1.0 200 OK\r\nSession: 12345678\r\n"
     "Transport: RTP/AVP;unicast;client_port=0-1;server_port=6970-6971\r\n\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Answers, PamiroUdpOnly, ::testing::ValuesIn(kUdpOnlyAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that refuses both RTP over the connection and over UDP plays nothing, and says that
// the transport is what failed; a refused login there is still a refused login.
TEST_F(PamiroScripted, ADeviceThatRefusesEveryTransportSaysSo)
{
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    m_server.SetScript([this](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "SETUP") {
            return std::string(kUnsupportedTransport);
        }
        return m_server.DefaultAnswer(r);
    });
    PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
    EXPECT_EQ(PAMIRO_RealPlay_V30(id, &client, nullptr, nullptr, 0), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_TRANSPORT));
    EXPECT_EQ(m_server.Count("SETUP"), 2);

    m_server.SetScript([this](const RtspRequest& r) -> std::optional<std::string> {
        if (r.method == "SETUP") {
            return std::string("RTSP/1.0 403 Forbidden\r\n\r\n");
        }
        return m_server.DefaultAnswer(r);
    });
    EXPECT_EQ(PAMIRO_RealPlay_V30(id, &client, nullptr, nullptr, 0), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_PASSWORD));
    EXPECT_EQ(m_server.Count("SETUP"), 3);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

// A camera sends each sound packet when its 20 ms are captured, the picture of the same moment at
// once: the sound of a moment arrives tens of milliseconds after its picture. Its sender reports
// say that RTP time 0 of both media is one instant, and the recording plays them together. Over
// UDP, so that no coalescing of small writes on a connection moves the arrivals.
TEST_F(PamiroScripted, SoundPlaysWithThePictureOfTheSameMoment)
{
    m_server.SetSdp(
        "v=0\r\ns=Camera\r\nt=0 0\r\na=control:*\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n"
        "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:track2\r\n");
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    pamiro_test::StreamRecorder recorder;
    const int32_t handle = PlayOverUdp(id, recorder);
    ASSERT_GE(handle, 0);

    constexpr uint32_t kVideoSsrc = 0x0BADCAFE;
    constexpr uint32_t kSoundSsrc = 0x50D50D50;
    constexpr uint64_t kWallClock = uint64_t{3900000000} << 32;
    constexpr uint32_t kVideoBase = 123456;
    constexpr uint32_t kSoundBase = 7000;
    constexpr size_t kVideo = 0;  // the SETUPs' order
    constexpr size_t kSound = 1;
    ASSERT_TRUE(m_server.SendUdp(
        kVideo, true, testpackets::RtcpSenderReport(kVideoSsrc, kWallClock, kVideoBase)));
    ASSERT_TRUE(m_server.SendUdp(
        kSound, true, testpackets::RtcpSenderReport(kSoundSsrc, kWallClock, kSoundBase)));
    std::vector<uint8_t> picture;
    media::AppendRtpHeader(picture, 96, true, 1, kVideoBase, kVideoSsrc);
    picture.insert(picture.end(), {0x65, 0x88, 0x84, 0x00, 0x21, 0xFF});
    ASSERT_TRUE(m_server.SendUdp(kVideo, false, picture));
    ASSERT_TRUE(recorder.WaitForStream(
        [](const std::vector<uint8_t>& ps) { return !pstest::PesStamps(ps, 0xE0).empty(); }, 10s));
    // The device's own pace, not a wait: its first sound packet leaves 40 ms after the picture.
    std::this_thread::sleep_for(40ms);
    for (uint16_t i = 0; i < 3; ++i) {
        std::vector<uint8_t> sound;
        media::AppendRtpHeader(sound, 8, false, i, kSoundBase + i * 160u, kSoundSsrc);
        sound.insert(sound.end(), 160, 0xD5);
        ASSERT_TRUE(m_server.SendUdp(kSound, false, sound));
    }
    ASSERT_TRUE(recorder.WaitForStream(
        [](const std::vector<uint8_t>& ps) { return pstest::PesStamps(ps, 0xC0).size() >= 3; },
        10s));
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    const std::vector<uint8_t> ps = recorder.Stream();
    const auto video = pstest::PesStamps(ps, 0xE0);
    const auto sound = pstest::PesStamps(ps, 0xC0);
    ASSERT_FALSE(video.empty());
    // Within 2 ms (90 kHz ticks).
    EXPECT_NEAR(static_cast<double>(sound.front() - video.front()), 0.0, 180.0);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}
