// A network stream pulled from the gst-rtsp-server peer and published again over RTSP, pulled by
// ffmpeg; a camera's HTTP transport stream published again over each protocol, and over https only
// under a trusted certificate; the reports of a network task whose stream cannot be pulled or
// stalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "EngineTestKit.h"
#include "GstRtspPeerProcess.h"
#include "HttpsCamera.h"
#include "ScriptedRtspServer.h"
#include "TestEnv.h"
#include "engine/CNetStream.h"
#include "engine/CThreadNetStream.h"
#include "engine/TaskSupervisor.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;

namespace {

class NetStreamTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

using NetTask = Task<CThreadNetStream>;

TEST_F(NetStreamTaskTest, PeerStreamIsPublishedAgainOverRtsp)
{
    testpeer::GstRtspPeerProcess peer({"--seconds", "60"});
    ASSERT_GT(peer.Port(), 0);
    NetTask task(peer.Url(), mediaprobe::RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    EXPECT_EQ(task.events->Events().front(), "det:0");
    const auto pulled = PullFrames(mediaprobe::RVH_PUBLISH_RTSP, 1, task.name, 50);
    EXPECT_EQ(pulled.size(), 50U);

    // Paused, the stream stays pulled and published; resumed, it reports publishing again and
    // its pictures flow on.
    ASSERT_TRUE(task.PauseAndResume()) << task.events->Text();
    EXPECT_EQ(PullFrames(mediaprobe::RVH_PUBLISH_RTSP, 1, task.name, 25).size(), 25U);
    EXPECT_FALSE(task.events->Has("state:1")) << task.events->Text();
    EXPECT_TRUE(task.End());
}

// An HTTP source hands a media header naming its transport stream, never a description: each
// protocol publishes it, a player decodes it, and the camera's going is reported as the source's
// end.
TEST_F(NetStreamTaskTest, HttpTransportStreamIsPublishedOnEveryProtocol)
{
    for (const int type : {mediaprobe::RVH_PUBLISH_RTSP, mediaprobe::RVH_PUBLISH_HLS,
                           mediaprobe::RVH_PUBLISH_RTMP}) {
        PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
        NetTask task(camera.Url(), type);
        ASSERT_TRUE(task.started) << type;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << type << ": " << task.events->Text();
        // The camera sends no sound: the video alone is published.
        EXPECT_EQ(task.events->Events().front(), "det:1") << type;
        EXPECT_EQ(PullFrames(type, 1, task.name, 25).size(), 25U) << type;
        camera.Stop();
        ASSERT_TRUE(task.events->WaitFor("det:20")) << type << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << type;
        EXPECT_FALSE(task.events->Has("det:67")) << type << ": " << task.events->Text();
    }
}

// An https camera is pulled only when it proves the address in its URL with a certificate the
// machine trusts; a self-signed one that nobody listed, or one made out to another name, is refused
// and the task says the certificate was.
TEST_F(NetStreamTaskTest, HttpsCameraIsPublishedOnlyUnderATrustedCertificate)
{
    struct Case {
        const char* what;
        const char* certifiedName;
        bool listed;
        bool published;
    };
    const Case cases[] = {
        {"listed", "IP:127.0.0.1", true, true},
        {"self-signed, not listed", "IP:127.0.0.1", false, false},
        {"listed, made out to another name", "DNS:camera.invalid", true, false},
    };
    for (const Case& c : cases) {
        HttpsCamera camera(testenv::Fixture("publish/camera_12s.ts"), c.certifiedName);
        ASSERT_TRUE(camera.Listening()) << c.what;
        std::optional<TrustedAuthorities> trust;
        if (c.listed)
            trust.emplace(camera.CertificateFile());
        NetTask task(camera.Url(), mediaprobe::RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started) << c.what;
        if (c.published) {
            ASSERT_TRUE(task.events->WaitFor("state:0")) << c.what << ": " << task.events->Text();
            EXPECT_EQ(task.events->Events().front(), "det:1") << c.what;
            EXPECT_EQ(PullFrames(mediaprobe::RVH_PUBLISH_RTSP, 1, task.name, 25).size(), 25U)
                << c.what;
        } else {
            ASSERT_TRUE(task.events->WaitFor("state:1")) << c.what << ": " << task.events->Text();
            EXPECT_EQ(task.events->Events().front(), "det:22") << c.what;
        }
        EXPECT_TRUE(task.End()) << c.what;
        EXPECT_EQ(task.events->Has("state:0"), c.published)
            << c.what << ": " << task.events->Text();
    }
}

// The peer's stream ends after a few seconds: the task says the source ended (not that its URL is
// invalid), once, and ending it afterwards still reports the end.
TEST_F(NetStreamTaskTest, StreamThatEndsSaysTheSourceEnded)
{
    testpeer::GstRtspPeerProcess peer({"--seconds", "2"});
    ASSERT_GT(peer.Port(), 0);
    NetTask task(peer.Url(), mediaprobe::RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("det:20")) << task.events->Text();
    ASSERT_TRUE(task.events->WaitFor("state:1")) << task.events->Text();
    const std::vector<std::string> events = task.events->Events();
    const auto closed = std::find(events.begin(), events.end(), "det:20");
    EXPECT_EQ(std::find(events.begin(), closed, "state:1"), closed) << task.events->Text();
    EXPECT_EQ(events.front(), "det:0");
    EXPECT_TRUE(task.End()) << task.events->Text();
    EXPECT_EQ(task.events->Count("det:20"), 1) << task.events->Text();
    EXPECT_FALSE(task.events->Has("det:19")) << task.events->Text();
}

// A source that offers audio alone: there is no row for it, the task fails and never reports
// publishing, whatever packets follow the description.
TEST_F(NetStreamTaskTest, AudioOnlyDescriptionIsRefused)
{
    testpeer::ScriptedRtspServer server;
    server.SetSdp(
        "v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=mic\r\nt=0 0\r\n"
        "m=audio 0 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\na=control:track1\r\n");
    NetTask task(server.Url(), mediaprobe::RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:1")) << task.events->Text();
    EXPECT_EQ(task.events->Events().front(), "det:2") << task.events->Text();
    std::vector<uint8_t> packet = {0x80, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 1};
    packet.resize(packet.size() + 160, 0xFF);
    for (int i = 0; i < 20; ++i)
        server.SendInterleaved(0, packet);
    EXPECT_TRUE(task.End()) << task.events->Text();
    EXPECT_FALSE(task.events->Has("state:0")) << task.events->Text();
}

// Code 19 for a source that cannot be pulled, 21 for one that takes the connection and never
// answers.
TEST_F(NetStreamTaskTest, StreamsThatCannotBePulledReportWhy)
{
    CNetStream::SetOpenTimeout(2000);
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    struct Case {
        std::string url;
        std::string code;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1:1/none", "det:19"},
        {silent.Url("rtsp", "stalled"), "det:21"},
        // Only the stream client's own schemes are opened.
        {"file:///etc/hostname", "det:19"},
    };
    for (const Case& c : cases) {
        NetTask task(c.url, mediaprobe::RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started);
        ASSERT_TRUE(task.events->WaitFor("state:1")) << c.url << ": " << task.events->Text();
        EXPECT_EQ(task.events->Events().front(), c.code) << c.url;
        EXPECT_TRUE(task.End()) << c.url;
        EXPECT_FALSE(task.events->Has("state:0")) << c.url;
    }
}

// Whether a publish point ends because its pulled source ends or because its task is deleted,
// GStreamer's players over TCP and UDP get the stream's end, then pause and end their sessions
// without an error.
TEST_F(NetStreamTaskTest, RtspPlayersEndCleanlyHoweverThePointEnds)
{
    enum class End { SourceEnds, Deleted };
    const struct {
        const char* what;
        End end;
    } cases[] = {
        {"the source ends", End::SourceEnds},
        {"the task is deleted", End::Deleted},
    };
    for (const auto& c : cases) {
        PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
        TaskSupervisor tasks;
        std::vector<int> states;
        QObject::connect(&tasks, &TaskSupervisor::SigUpdateTask,
                         [&](mediaprobe::STTASKINFO info) { states.push_back(info.state); });
        TaskSupervisor::TaskSource source;
        source.kind = mediaprobe::FILE_ITEM_NET_STREAM;
        source.publishType = mediaprobe::RVH_PUBLISH_RTSP;
        source.taskName = "task";
        source.source = QString::fromStdString(camera.Url());
        const std::string name = mediaprobe::MakeStreamName();
        source.urlName = QString::fromStdString(name);
        const int id = mediaprobe::NextTaskId();
        tasks.Start(id, source);
        ASSERT_TRUE(WaitUntil([&] {
            return std::count(states.begin(), states.end(), mediaprobe::PUBLISH_SUCCESS) > 0;
        })) << c.what;
        // The point answers once its first pictures went out.
        ASSERT_FALSE(PullFrames(mediaprobe::RVH_PUBLISH_RTSP, 1, name, 1).empty()) << c.what;
        const std::string url = PullUrl(mediaprobe::RVH_PUBLISH_RTSP, 1, name);
        GstRtspPlayer overTcp(url, "tcp");
        GstRtspPlayer overUdp(url, "udp");
        ASSERT_TRUE(overTcp.WaitPlaying()) << c.what;
        ASSERT_TRUE(overUdp.WaitPlaying()) << c.what;
        switch (c.end) {
            case End::SourceEnds:
                camera.Stop();
                break;
            case End::Deleted:
                tasks.Remove(id);
                break;
        }
        EXPECT_TRUE(overTcp.EndsCleanly()) << c.what << ", over TCP";
        EXPECT_TRUE(overUdp.EndsCleanly()) << c.what << ", over UDP";
    }
}

}  // namespace
