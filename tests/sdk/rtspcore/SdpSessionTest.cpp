// SDP media, codecs and control URLs, and the Transport header of SETUP.
#include <gtest/gtest.h>

#include "rtspcore/LogMask.h"
#include "rtspcore/SdpSession.h"
#include "rtspcore/TransportHeader.h"

using namespace rtspcore;

// Feeds fixed strings to the parsers and compares what comes back, with no network or file
// involved. A session is parsed against a base URL and its media are then read by index, so the
// size check has to be an ASSERT that ends the test before the indexing. Transport answers are
// written into a struct of the caller's, a fresh one for each string, so that no field carries
// over from the answer before.
TEST(SdpSessionTest, MediaInOrderWithCodecsAndControls)
{
    // The three media sections differ on purpose: video has an rtpmap and a relative control,
    // audio has neither rtpmap nor a relative URL, and application has no control line at all.
    const std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Session\r\nt=0 0\r\na=control:*\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 h264/90000\r\na=control:stream=0\r\n"
        "m=Audio 0 RTP/AVP 8\r\na=control:rtsp://other/track2\r\n"
        "m=application 0 RTP/AVP 107\r\n";
    SdpSession session;
    ASSERT_TRUE(session.Parse(sdp, "rtsp://h:554/live/"));
    ASSERT_EQ(session.Media().size(), 3u);
    EXPECT_EQ(session.SessionUrl(), "rtsp://h:554/live/");
    const auto& video = session.Media()[0];
    EXPECT_EQ(video.medium, "video");
    // The rtpmap spells it h264; the parsed name comes back in capitals.
    EXPECT_EQ(video.codec, "H264");
    EXPECT_EQ(video.payloadType, 96);
    EXPECT_EQ(video.clockRate, 90000);
    EXPECT_EQ(video.controlUrl, "rtsp://h:554/live/stream=0");
    const auto& audio = session.Media()[1];
    EXPECT_EQ(audio.medium, "audio");  // media types compare without case
    EXPECT_EQ(audio.codec, "PCMA");  // static payload type without rtpmap
    EXPECT_EQ(audio.clockRate, 8000);
    EXPECT_EQ(audio.controlUrl, "rtsp://other/track2");
    EXPECT_EQ(session.Media()[2].medium, "application");
    // Without a control of its own the section falls back to the session's URL, here the base
    // itself because of a=control:*.
    EXPECT_EQ(session.Media()[2].controlUrl, "rtsp://h:554/live/");
}

TEST(SdpSessionTest, DescriptionWithoutMedia)
{
    SdpSession session;
    // A description without media still parses, so success alone does not promise an entry to
    // index.
    EXPECT_TRUE(session.Parse("v=0\r\ns=x\r\n", "rtsp://h/x"));
    EXPECT_TRUE(session.Media().empty());
}

TEST(SdpSessionTest, ControlUrlResolution)
{
    // With or without a trailing slash on the base, exactly one slash ends up before the track.
    EXPECT_EQ(ResolveControlUrl("rtsp://h/a", "t1"), "rtsp://h/a/t1");
    EXPECT_EQ(ResolveControlUrl("rtsp://h/a/", "t1"), "rtsp://h/a/t1");
    EXPECT_EQ(ResolveControlUrl("rtsp://h/a", "*"), "rtsp://h/a");
    EXPECT_EQ(ResolveControlUrl("rtsp://h/a", "RTSP://x/y"), "RTSP://x/y");
}

TEST(TransportHeaderTest, RequestsAndAnswers)
{
    EXPECT_EQ(TransportHeader::InterleavedRequest(2), "RTP/AVP/TCP;unicast;interleaved=2-3");
    EXPECT_EQ(TransportHeader::UdpRequest(5000), "RTP/AVP;unicast;client_port=5000-5001");

    TransportAnswer udp;
    ASSERT_TRUE(TransportHeader::ParseAnswer(
        "RTP/AVP;unicast;client_port=5000-5001;server_port=6000-6001;ssrc=1A2B3C4D", udp));
    EXPECT_FALSE(udp.interleaved);
    EXPECT_EQ(udp.serverRtpPort, 6000);
    EXPECT_EQ(udp.serverRtcpPort, 6001);
    EXPECT_TRUE(udp.hasSsrc);
    // The ssrc digits are read as hexadecimal.
    EXPECT_EQ(udp.ssrc, 0x1A2B3C4Du);

    TransportAnswer tcp;
    ASSERT_TRUE(TransportHeader::ParseAnswer("RTP/AVP/TCP;unicast;interleaved=4-5", tcp));
    EXPECT_TRUE(tcp.interleaved);
    EXPECT_EQ(tcp.rtpChannel, 4);
    EXPECT_EQ(tcp.rtcpChannel, 5);
    EXPECT_FALSE(tcp.hasSsrc);

    TransportAnswer junk;
    EXPECT_FALSE(TransportHeader::ParseAnswer("x-raw/nothing", junk));
}

TEST(LogMaskTest, MasksUserInformationOnly)
{
    EXPECT_EQ(MaskUrlCredentials("rtsp://u:p@h:554/x"), "rtsp://***@h:554/x");
    EXPECT_EQ(MaskUrlCredentials("rtsp://u@h/x"), "rtsp://***@h/x");
    // An @ after the path has begun is not user information, so the URL stays as it was.
    EXPECT_EQ(MaskUrlCredentials("rtsp://h/x@y"), "rtsp://h/x@y");
    EXPECT_EQ(MaskUrlCredentials("rtsp://u:p@"), "rtsp://***@");
}
