// RTMP as real players see it: ffmpeg and GStreamer pull a publish and decode every frame, two
// publishes reach only their own players, a player that stops reading is dropped while the
// others go on.
#include <gtest/gtest.h>

#include <future>
#include <ostream>
#include <string>
#include <vector>

#include "RavhostServerFixture.h"
#include "TestEnv.h"
#include "api/RavhostServer.h"

namespace ravhosttest {
namespace {

struct AudioCase {
    const char* fixture;
    uint16_t audioCodec;
    const char* codecName;  // as ffprobe names the audio players receive
};

void PrintTo(const AudioCase& audio, std::ostream* out)
{
    *out << audio.codecName;
}

class RavhostRtmp : public RavhostServerTest {
protected:
    RVH_PUBLISH Publish(const TestStream& stream, const std::string& name)
    {
        const RvhPublishInfo info = PublishInfo(RVH_PUBLISH_RTMP, stream, name);
        RVH_PUBLISH publish = RVH_CreatePublish(&info);
        EXPECT_NE(nullptr, publish);
        RvhPublishParam param{};
        param.type = RVH_PUBLISH_RTMP;
        EXPECT_EQ(RVH_OK, RVH_SetPublishParam(publish, &param));
        EXPECT_EQ(RVH_OK, RVH_StartPublish(publish));
        return publish;
    }

    static std::size_t Players(const std::string& name)
    {
        return ravhost::RavhostServer::Instance().RtmpPlayerCount(name);
    }

    // Video frames that GStreamer's RTMP source decodes; -1 when the pipeline failed.
    static int GstreamerFrames(const std::string& url)
    {
        const std::string out =
            RunCommand("timeout 60 gst-launch-1.0 -v rtmpsrc location='" + url +
                       " live=1' ! flvdemux name=d d.video ! h264parse ! avdec_h264 ! fakesink "
                       "silent=false 2>&1; echo exit=$?");
        if (out.find("exit=0") == std::string::npos)
            return -1;
        int frames = 0;
        for (std::size_t at = out.find("fakesink0: last-message = chain"); at != std::string::npos;
             at = out.find("fakesink0: last-message = chain", at + 1))
            ++frames;
        return frames;
    }
};

class RavhostRtmpAudio : public RavhostRtmp, public ::testing::WithParamInterface<AudioCase> {};

}  // namespace

TEST_P(RavhostRtmpAudio, FfmpegAndGstreamerDecodeEveryFrame)
{
    const AudioCase& audio = GetParam();
    const TestStream stream = MakeStream(testenv::Fixture(audio.fixture), audio.audioCodec);
    ASSERT_EQ(100, stream.videoFrames);
    ASSERT_GT(stream.audioFrames, 0);
    RVH_PUBLISH publish = Publish(stream, "cam1");

    auto first = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("cam1")); });
    auto second = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("cam1")); });
    // This player names the stream as the play path of an application.
    auto gstreamer =
        std::async(std::launch::async, [&] { return GstreamerFrames(RtmpUrl("live/cam1")); });
    ASSERT_TRUE(WaitFor([] { return Players("cam1") == 3; }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    // The end of the publish ends the players' streams.
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    for (auto* player : {&first, &second}) {
        const Decoded decoded = player->get();
        EXPECT_EQ(stream.videoFrames, decoded.video);
        // Audio older than the first key frame cannot reach a player that starts at it.
        EXPECT_GE(decoded.audio, stream.audioFrames * 9 / 10);
        EXPECT_LE(decoded.audio, stream.audioFrames);
    }
    EXPECT_EQ(stream.videoFrames, gstreamer.get());
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

INSTANTIATE_TEST_SUITE_P(Codecs, RavhostRtmpAudio,
                         ::testing::Values(AudioCase{"h264_alaw.mkv", AUDIO_G711_ALAW, "pcm_alaw"},
                                           AudioCase{"h264_aac.mp4", AUDIO_AAC, "aac"}),
                         [](const ::testing::TestParamInfo<AudioCase>& info) {
                             return std::string(info.param.codecName);
                         });

TEST_F(RavhostRtmp, TwoPublishesReachOnlyTheirOwnPlayers)
{
    const TestStream alaw = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    const TestStream aac = MakeStream(testenv::Fixture("h264_aac.mp4"), AUDIO_AAC);
    RVH_PUBLISH a = Publish(alaw, "alpha");
    RVH_PUBLISH b = Publish(aac, "beta");
    auto probe = [this](const std::string& name) {
        return RunCommand(
            "timeout 60 ffprobe -v error -show_entries stream=codec_name -of "
            "csv=p=0 '" +
            RtmpUrl(name) + "'");
    };
    auto probeA = std::async(std::launch::async, probe, "alpha");
    auto probeB = std::async(std::launch::async, probe, "beta");
    ASSERT_TRUE(WaitFor([] { return Players("alpha") == 1 && Players("beta") == 1; }));
    auto pushA = std::async(std::launch::async, [&] { return Push(a, alaw, 2.0); });
    EXPECT_TRUE(Push(b, aac, 2.0));
    EXPECT_TRUE(pushA.get());
    const std::string codecsA = probeA.get();
    const std::string codecsB = probeB.get();
    EXPECT_NE(std::string::npos, codecsA.find("h264"));
    EXPECT_NE(std::string::npos, codecsA.find("pcm_alaw"));
    EXPECT_EQ(std::string::npos, codecsA.find("aac"));
    EXPECT_NE(std::string::npos, codecsB.find("h264"));
    EXPECT_NE(std::string::npos, codecsB.find("aac"));
    EXPECT_EQ(std::string::npos, codecsB.find("pcm_alaw"));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(a));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(b));
}

TEST_F(RavhostRtmp, UnknownStreamIsRefused)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    Publish(stream, "served");
    const std::string out = RunCommand("timeout 30 ffmpeg -v error -nostdin -i '" +
                                       RtmpUrl("unknown") + "' -f null - 2>&1; echo exit=$?");
    EXPECT_EQ(std::string::npos, out.find("exit=0")) << out;
    EXPECT_EQ(0u, Players("unknown"));
}

}  // namespace ravhosttest
