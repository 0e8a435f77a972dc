// The RTSP server as an outside host and outside clients see it: ffmpeg pulls a published stream
// over UDP and over TCP and decodes every frame; two publishes reach only their own clients;
// requests are routed by URL and Session, errors carry their CSeq; libsrtp2 verifies and
// decrypts what an SRTP client receives.
#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>

#include "PellitonRtspFixture.h"
#include "RtpTestStream.h"
#include "RtspTestClient.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "media/sdp/TextDecoders.h"

using namespace pellitonhost;

namespace {

class PellitonRtspPull : public PellitonRtsp, public ::testing::WithParamInterface<const char*> {};

// A receiving libsrtp session for the key block, as an SRTP client makes one; null when libsrtp
// refuses it (so before the library's start).
srtp_t ReceiverSession(const SrtpKeyBlock& key)
{
    srtp_policy_t policy{};
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtp);
    srtp_crypto_policy_set_aes_cm_128_hmac_sha1_80(&policy.rtcp);
    policy.ssrc.type = ssrc_specific;
    policy.ssrc.value = key.ssrc;
    uint8_t master[30];
    memcpy(master, key.key, 30);
    policy.key = master;
    policy.window_size = 128;
    srtp_t session = nullptr;
    return srtp_create(&session, &policy) == srtp_err_status_ok ? session : nullptr;
}

}  // namespace

TEST_P(PellitonRtspPull, FfmpegDecodesEveryFrame)
{
    const RtpTestStream stream = PackVideo(TenSecondProgramStream(), 0x1234);
    ASSERT_EQ(250, stream.frames);
    const int32_t slot = Publish("live/cam1", stream, &m_reports);
    auto frames = std::async(std::launch::async,
                             [&] { return FfmpegDecodedFrames(GetParam(), Url("live/cam1")); });
    // Media pushed once the host hears of the PLAY follows the reply.
    ASSERT_TRUE(testnet::WaitUntil([&] { return m_reports.plays > 0; }, std::chrono::seconds(30)));
    Push(slot, stream, PeerPace(GetParam()));
    // Stopping the publish sends what waits for interleaved clients.
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    // Stopping the server ends the stream: a BYE over UDP, the connection's close over TCP.
    EXPECT_EQ(PEL_OK, HLS_RVH_Stop());
    EXPECT_EQ(stream.frames, frames.get());
}

INSTANTIATE_TEST_SUITE_P(Transports, PellitonRtspPull, ::testing::Values("udp", "tcp"));

TEST_F(PellitonRtsp, TwoPublishesReachOnlyTheirOwnClientsAndRequestsFindTheirStream)
{
    const std::string fixture = testenv::Fixture("h264.ps");
    const RtpTestStream first = PackVideo(fixture, 0xAAAA0001u);
    const RtpTestStream second = PackVideo(fixture, 0xBBBB0002u);
    const int32_t slotA = Publish("live/a", first, nullptr);
    const int32_t slotB = Publish("live/b", second, nullptr);

    RtspTestClient a(m_port);
    RtspTestClient b(m_port);
    const RtspReply described = a.Request("DESCRIBE", Url("live/a"));
    ASSERT_EQ(200, described.status);
    EXPECT_EQ(Url("live/a/"), described.Header("Content-Base"));
    EXPECT_NE(std::string::npos, described.body.find("\r\ns=TestSession\r\n"));
    EXPECT_NE(std::string::npos, described.body.find("c=IN IP4 127.0.0.1\r\n"));
    EXPECT_NE(std::string::npos, described.body.find("profile-level-id="));
    EXPECT_EQ(std::string::npos, described.body.find("crypto"));

    const RtspReply setupA = a.Request("SETUP", Url("live/a/trackID=0"),
                                       "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, setupA.status);
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=0-1", setupA.Header("Transport"));
    const std::string sessionA =
        setupA.Header("Session").substr(0, setupA.Header("Session").find(';'));
    const RtspReply setupB = b.Request("SETUP", Url("live/b/trackID=0"),
                                       "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, setupB.status);
    const std::string sessionB =
        setupB.Header("Session").substr(0, setupB.Header("Session").find(';'));
    EXPECT_NE(sessionA, sessionB);

    // Errors name their request; PLAY needs the session of this connection.
    struct Case {
        const char* method;
        std::string url;
        std::string headers;
        int status;
    };
    const Case cases[] = {
        {"PLAY", Url("live/a/"), "Session: " + sessionB + "\r\n", 454},
        {"PLAY", Url("live/a/"), "", 454},
        {"DESCRIBE", Url("live/none"), "", 404},
        {"SETUP", Url("live/a/trackID=0"), "", 461},
        {"SETUP", Url("live/a/trackID=0"), "Transport: RTP/AVP;unicast\r\n", 461},
        {"SETUP", Url("live/a/trackID=1"), "Transport: RTP/AVP/TCP;interleaved=2-3\r\n", 404},
        {"ANNOUNCE", Url("live/a"), "", 405},
        {"GET_PARAMETER", Url("live/a"), "Session: " + sessionA + "\r\n", 200},
        {"SET_PARAMETER", Url("live/a"), "", 200},
        {"GET_PARAMETER", Url("live/a"), "Session: 0BADF00D\r\n", 454},
        {"GET_PARAMETER", "*", "Session: 0BADF00D;timeout=60\r\n", 454},
        {"SET_PARAMETER", Url("live/b"), "Session: " + sessionB + "\r\n", 454},
        {"OPTIONS", "*", "", 200},
    };
    for (const Case& c : cases) {
        const RtspReply reply = a.Request(c.method, c.url, c.headers);
        EXPECT_EQ(c.status, reply.status) << c.method << " " << c.url;
        EXPECT_EQ(std::to_string(a.lastCSeq()), reply.Header("CSeq")) << c.method;
    }
    ASSERT_EQ(200, a.Request("PLAY", Url("live/a/"), "Session: " + sessionA + "\r\n").status);
    ASSERT_EQ(200, b.Request("PLAY", Url("live/b/"), "Session: " + sessionB + "\r\n").status);

    Push(slotA, first, std::chrono::milliseconds(0));
    Push(slotB, second, std::chrono::milliseconds(0));
    // Interleaved media leaves in gathered writes; stopping the publishes sends the rest.
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slotA));
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slotB));
    for (auto [client, ssrc, count] : {std::tuple{&a, 0xAAAA0001u, first.packets.size()},
                                       std::tuple{&b, 0xBBBB0002u, second.packets.size()}}) {
        uint32_t firstTime = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const InterleavedPacket packet = client->ReadPacket();
            ASSERT_EQ(0, packet.channel) << i;
            ASSERT_EQ(ssrc, RtpSsrc(packet.data)) << i;
            if (i == 0)
                firstTime = RtpTimestamp(packet.data);
        }
        // The track heard where the stream stands before its first packet, of its source and
        // at that packet's own time (a player drops a report older than its first packet).
        ASSERT_FALSE(client->reports().empty());
        EXPECT_EQ(1, client->reports()[0].channel);
        EXPECT_EQ(0, client->reports()[0].packetsBefore);
        EXPECT_EQ(ssrc, client->reports()[0].ssrc);
        EXPECT_EQ(firstTime, client->reports()[0].rtpTime);
    }

    // After PAUSE nothing reaches a; after TEARDOWN of b its session is gone.
    ASSERT_EQ(200, a.Request("PAUSE", Url("live/a/"), "Session: " + sessionA + "\r\n").status);
    ASSERT_EQ(200, b.Request("TEARDOWN", Url("live/b/"), "Session: " + sessionB + "\r\n").status);
    EXPECT_EQ(454, b.Request("PLAY", Url("live/b/"), "Session: " + sessionB + "\r\n").status);
    ASSERT_EQ(PEL_OK, HLS_RVH_StartPublish(slotA));
    Push(slotA, first, std::chrono::milliseconds(0));
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slotA));
    EXPECT_EQ(-1, a.ReadPacket(200).channel);
}

TEST_F(PellitonRtsp, LibsrtpVerifiesAndDecryptsWhatAnSrtpClientReceives)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    const int32_t slot = Publish("live/secure", stream, &m_reports);
    const SrtpKeyBlock key = KeyBlock(0x5EC0A11u, 7);

    RtspTestClient secure(m_port);
    const RtspReply described = secure.Request("DESCRIBE", Url("live/secure?encrypt=yes"));
    ASSERT_EQ(200, described.status);
    const std::string marker = "a=crypto:1 AES_CM_128_HMAC_SHA1_80 inline:";
    const std::size_t at = described.body.find(marker);
    ASSERT_NE(std::string::npos, at) << described.body;
    EXPECT_NE(std::string::npos, described.body.find("m=video 0 RTP/SAVP 96"));
    const std::string inlineKey = described.body.substr(
        at + marker.size(), described.body.find("\r\n", at) - at - marker.size());
    uint8_t offered[64] = {};
    ASSERT_EQ(30u, media::DecodeBase64(offered, inlineKey.c_str(), sizeof offered));
    EXPECT_EQ(0, memcmp(offered, key.key, 30));
    EXPECT_EQ(200, secure.Request("OPTIONS", Url("live/secure")).status);
    {
        // The host's callback hears of each method and sees the reply without the key.
        std::lock_guard<std::mutex> guard(m_reports.lock);
        EXPECT_NE(std::string::npos, m_reports.texts.find("DESCRIBLE"));
        EXPECT_NE(std::string::npos, m_reports.texts.find("OPTIONSPublic: OPTIONS, DESCRIBE"));
        EXPECT_EQ(std::string::npos, m_reports.texts.find(inlineKey));
        EXPECT_NE(std::string::npos, m_reports.texts.find("inline:<hidden>"));
    }

    int port = 0;
    const int receiver = BoundUdpSocket(&port, 8 * 1024 * 1024);
    ASSERT_GE(receiver, 0);
    const RtspReply setup =
        secure.Request("SETUP", Url("live/secure/trackID=0"),
                       "Transport: RTP/SAVP;unicast;client_port=" + std::to_string(port) + "-" +
                           std::to_string(port + 1) + "\r\n");
    ASSERT_EQ(200, setup.status);
    EXPECT_EQ(0u, setup.Header("Transport").rfind("RTP/SAVP;unicast;client_port=", 0));
    const std::string session =
        setup.Header("Session").substr(0, setup.Header("Session").find(';'));
    ASSERT_EQ(200,
              secure.Request("PLAY", Url("live/secure/"), "Session: " + session + "\r\n").status);

    // A plain client of the same publish keeps receiving clear RTP with the host's SSRC.
    RtspTestClient plain(m_port);
    const RtspReply plainSetup =
        plain.Request("SETUP", Url("live/secure/trackID=0"),
                      "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n");
    ASSERT_EQ(200, plainSetup.status);
    const std::string plainSession =
        plainSetup.Header("Session").substr(0, plainSetup.Header("Session").find(';'));
    ASSERT_EQ(
        200,
        plain.Request("PLAY", Url("live/secure/"), "Session: " + plainSession + "\r\n").status);

    // Pushed while the receiver reads, so no datagram waits long in the socket buffer.
    auto pushed =
        std::async(std::launch::async, [&] { Push(slot, stream, std::chrono::milliseconds(1)); });

    // The module has initialised libsrtp2 for its own SRTP client by now.
    const srtp_t session_ctx = ReceiverSession(key);
    ASSERT_NE(nullptr, session_ctx);
    for (std::size_t i = 0; i < stream.packets.size(); ++i) {
        pollfd ready{receiver, POLLIN, 0};
        ASSERT_EQ(1, poll(&ready, 1, 2000)) << "packet " << i;
        uint8_t buffer[2048];
        const ssize_t got = recv(receiver, buffer, sizeof buffer, 0);
        const std::vector<uint8_t>& sent = stream.packets[i];
        ASSERT_EQ(static_cast<ssize_t>(sent.size() + 10), got) << "packet " << i;
        EXPECT_NE(0, memcmp(buffer + 12, sent.data() + 12, sent.size() - 12));
        int plainLength = static_cast<int>(got);
        ASSERT_EQ(srtp_err_status_ok, srtp_unprotect(session_ctx, buffer, &plainLength)) << i;
        ASSERT_EQ(static_cast<int>(sent.size()), plainLength);
        EXPECT_EQ(0, memcmp(buffer + 12, sent.data() + 12, sent.size() - 12)) << i;
        EXPECT_EQ(key.ssrc, RtpSsrc(std::vector<uint8_t>(buffer, buffer + 12)));
    }
    pushed.get();
    EXPECT_EQ(PEL_OK, HLS_RVH_StopPublish(slot));
    for (const std::vector<uint8_t>& sent : stream.packets)
        ASSERT_EQ(sent, plain.ReadPacket().data);
    srtp_dealloc(session_ctx);
    close(receiver);
}

// libsrtp's start runs its self-tests for hundreds of milliseconds: the publish that offers keys
// pays it on the host's thread, so that the first SRTP SETUP stalls no connection of the reactor.
TEST_F(PellitonRtsp, APublishThatOffersSrtpStartsLibsrtpBeforeAnyClientAsks)
{
    Publish("live/keyed", PackVideo(testenv::Fixture("h264.ps"), 0x1234), nullptr);
    const srtp_t session = ReceiverSession(KeyBlock(0x5EC0A11u, 7));
    ASSERT_NE(nullptr, session);
    srtp_dealloc(session);
}

TEST_F(PellitonRtsp, AClosedConnectionLeavesNoClientBehind)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    Publish("live/c", stream, nullptr);
    const std::string transport = "Transport: RTP/AVP;unicast;client_port=40000-40001\r\n";
    auto first = std::make_unique<RtspTestClient>(m_port);
    const RtspReply setup = first->Request("SETUP", Url("live/c/trackID=0"), transport);
    ASSERT_EQ(200, setup.status);
    const std::string ports =
        setup.Header("Transport").substr(setup.Header("Transport").find("server_port="));
    first.reset();

    // Its port pair goes back to the pool once the server has seen the close.
    RtspTestClient second(m_port);
    EXPECT_TRUE(testnet::WaitUntil([&] {
        const RtspReply reply = second.Request("SETUP", Url("live/c/trackID=0"), transport);
        const std::string session =
            reply.Header("Session").substr(0, reply.Header("Session").find(';'));
        if (reply.Header("Transport").find(ports) != std::string::npos)
            return true;
        second.Request("TEARDOWN", Url("live/c/"), "Session: " + session + "\r\n");
        return false;
    }));
}

TEST_F(PellitonRtsp, AMalformedRequestIsRefusedOnceAndEndsTheConnection)
{
    const RtpTestStream stream = PackVideo(testenv::Fixture("h264.ps"), 0x1234);
    Publish("live/m", stream, nullptr);
    // A request of its own follows each malformed one in the same bytes: it must not be read.
    const std::string smuggled = "DESCRIBE " + Url("live/m") + " RTSP/1.0\r\nCSeq: 9\r\n\r\n";
    const std::string longValue(20 * 1024, 'a');
    struct Case {
        const char* what;
        std::string bytes;
        const char* statusLine;
    };
    const Case cases[] = {
        {"over-long header", "OPTIONS * RTSP/1.0\r\nCSeq: 1\r\nX-Pad: " + longValue + "\r\n",
         "RTSP/1.0 431 Request Header Fields Too Large\r\n"},
        {"over-long request line", "DESCRIBE " + Url(longValue) + " RTSP/1.0\r\nCSeq: 1\r\n\r\n",
         "RTSP/1.0 414 Request-URI Too Large\r\n"},
        {"bad body length", "SET_PARAMETER * RTSP/1.0\r\nCSeq: 1\r\nContent-Length: x\r\n\r\n",
         "RTSP/1.0 400 Bad Request\r\n"},
        {"no target", "DESCRIBE\r\nCSeq: 1\r\n\r\n", "RTSP/1.0 400 Bad Request\r\n"},
    };
    for (const Case& c : cases) {
        testnet::LoopbackClient client(m_port);
        ASSERT_TRUE(client.connected());
        client.Send(c.bytes + smuggled);
        // Everything the server sends until it closes: the one refusal.
        const std::string reply = client.Receive(1 << 20);
        EXPECT_TRUE(client.ClosedByPeer(0)) << c.what;
        EXPECT_EQ(0u, reply.rfind(c.statusLine, 0)) << c.what << "\n" << reply;
        EXPECT_EQ(reply.find("RTSP/1.0"), reply.rfind("RTSP/1.0")) << c.what << "\n" << reply;
    }
}
