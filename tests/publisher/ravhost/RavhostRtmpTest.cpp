// RTMP as real players see it: ffmpeg and GStreamer pull a publish and decode every frame, two
// publishes reach only their own players, a player that stops reading loses whole pictures and
// plays on, and is closed only once it has taken nothing for the stall deadline.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "RavhostRtmpFixture.h"
#include "RtmpClientKit.h"
#include "TestEnv.h"

namespace ravhosttest {
namespace {

using testnet::LoopbackClient;

struct AudioCase {
    const char* fixture;
    uint16_t audioCodec;
    const char* codecName;  // as ffprobe names the audio players receive
};

void PrintTo(const AudioCase& audio, std::ostream* out)
{
    *out << audio.codecName;
}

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

TEST_F(RavhostRtmp, EveryCommonPlayerIsServedUnderLiveAndUnderTheBareName)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "cam2");
    // GStreamer's RTMP sources need an application in the URL; ffmpeg takes either form.
    // rtmp2src hands on every tag but the last one before the stream's end, whichever end message
    // comes (status or stream EOF): when that tag is a picture, one frame less is that peer's, not
    // the server's.
    const struct {
        const char* player;
        std::string path;
        int framesMayLose;
    } cases[] = {{"ffmpeg", "live/cam2", 0},
                 {"ffmpeg", "cam2", 0},
                 {"rtmpsrc", "live/cam2", 0},
                 {"rtmp2src", "live/cam2", 1}};
    std::vector<std::future<int>> players;
    for (const auto& c : cases) {
        const std::string url = RtmpUrl(c.path);
        const std::string player = c.player;
        players.push_back(std::async(std::launch::async, [url, player] {
            return player == "ffmpeg" ? FfmpegDecode(url).video : GstreamerFrames(url, player);
        }));
    }
    ASSERT_TRUE(WaitFor([&] { return Players("cam2") == std::size(cases); }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    for (std::size_t i = 0; i < players.size(); ++i) {
        const int frames = players[i].get();
        EXPECT_GE(frames, stream.videoFrames - cases[i].framesMayLose)
            << cases[i].player << " " << cases[i].path;
        EXPECT_LE(frames, stream.videoFrames) << cases[i].player << " " << cases[i].path;
    }
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
}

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

TEST_F(RavhostRtmp, PlayerThatTakesNothingPastTheStallDeadlineIsClosedWhileSlowAndFastOnesGoOn)
{
    ravhost::RtmpLimits limits;
    limits.outputBytes = 1024 * 1024;
    // Far above the slow player's pauses between reads however loaded the machine, and still
    // far below what the server's kernel must take before the server can write to it again.
    limits.stallDeadline = std::chrono::seconds(4);
    SetLimits(limits);
    const TestStream stream = MakeStream(NoisyProgramStream(), 0);
    ASSERT_EQ(100, stream.videoFrames);
    RVH_PUBLISH publish = Publish(stream, "noisy");

    // The stalled player asks to play with a tiny receive window and then reads nothing.
    LoopbackClient stalled(m_config.rtmpPort, 4096);
    ASSERT_TRUE(Handshake(stalled));
    std::vector<uint8_t> rest(1536, 0);
    const std::vector<uint8_t> commands = PlayCommands("noisy", "");
    rest.insert(rest.end(), commands.begin(), commands.end());
    ASSERT_TRUE(stalled.Send(rest));
    // A slow player reads 2 KB every tenth of a second: it takes little of the stream, but it
    // takes, mostly through what its server's kernel holds, so it stays however long the server's
    // own writes wait.
    LoopbackClient slow(m_config.rtmpPort, 4096);
    ASSERT_TRUE(Handshake(slow));
    ASSERT_TRUE(slow.Send(rest));
    std::atomic<bool> streamEnded{false};
    std::atomic<int> slowReads{0};
    std::thread slowReader([&] {
        while (!streamEnded) {
            if (!slow.ReceiveSome(2048, 1000).empty())
                ++slowReads;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    auto healthy = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("noisy")); });
    ASSERT_TRUE(WaitFor([] { return Players("noisy") == 3; }));

    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_TRUE(WaitFor([] { return Players("noisy") == 2; }));
    EXPECT_TRUE(stalled.ClosedByPeer(kReadBoundMs));
    EXPECT_EQ(2u, Players("noisy")) << "the slow player was closed as if it took nothing";
    streamEnded = true;
    slowReader.join();
    EXPECT_GT(slowReads.load(), 4);
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(stream.videoFrames, healthy.get().video);
}

namespace {

// A player that stops reading a 40 Mbit/s stream for that long (its queue in the server holds
// 1.6 s of it).
class StalledRtmpPlayer : public RavhostRtmp, public ::testing::WithParamInterface<int> {
protected:
    // Reads the player's pictures until the server ends the stream. A player that keeps reading
    // tells how far the stream has come (milliseconds); one that stalls reads none once the
    // stream's time passed `stallAfterMs`, until the stream has come `stallMs` further, whatever
    // the machine's load. On a machine so loaded that the stream comes that far only after
    // most of the server's send timeout, it reads again before that: it stalls, it does not
    // leave, and the pictures sent meanwhile have waited past their bound all the same.
    static std::vector<VideoTag> Play(LoopbackClient& client, std::atomic<uint32_t>& reached,
                                      uint32_t stallAfterMs = 0, uint32_t stallMs = 0)
    {
        const bool measures = stallAfterMs == 0;
        const auto longest =
            std::chrono::duration_cast<std::chrono::seconds>(ravhost::RtmpLimits().stallDeadline) -
            std::chrono::seconds(3);
        return ReadPictures(client, [&](const VideoTag& tag) {
            if (measures)
                reached = tag.timestamp;
            // Stopped after its first second, as a player on a Wi-Fi link that drops out.
            if (stallAfterMs > 0 && tag.timestamp >= stallAfterMs) {
                const uint32_t until = stallAfterMs + stallMs;
                WaitFor([&] { return reached >= until; }, longest);
                stallAfterMs = 0;
            }
            return true;
        });
    }
};

}  // namespace

TEST_P(StalledRtmpPlayer, LosesWholePicturesAndPlaysOnFromAKeyPictureWhileTheOthersGetEverything)
{
    const int stall = GetParam();
    // After the stall the stream goes on for longer than the player needs to give up a backlog
    // it cannot read in time (the picture bound) and meet the next key picture, however far the
    // player that reads, whose pace ends the stall, has fallen behind the stream on a loaded
    // machine.
    const TestStream stream = HighRateStream(stall + 5);
    RVH_PUBLISH publish = Publish(stream, "stall");
    // A player with a small receive buffer: its kernel holds little of what it does not read.
    LoopbackClient slow(m_config.rtmpPort, 64 * 1024);
    LoopbackClient good(m_config.rtmpPort);
    ASSERT_TRUE(StartPlaying(slow, "stall"));
    ASSERT_TRUE(StartPlaying(good, "stall"));
    ASSERT_TRUE(WaitFor([] { return Players("stall") == 2; }));
    std::atomic<uint32_t> reached{0};
    auto slowTags = std::async(std::launch::async, [&] {
        return Play(slow, reached, 1000, static_cast<uint32_t>(stall) * 1000);
    });
    auto goodTags = std::async(std::launch::async, [&] { return Play(good, reached); });
    EXPECT_TRUE(Push(publish, stream, 1.0));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));

    const std::vector<VideoTag> all = goodTags.get();
    ASSERT_EQ(static_cast<std::size_t>(stream.videoFrames), all.size());
    const std::vector<VideoTag> tags = slowTags.get();
    ASSERT_FALSE(tags.empty());
    // It fell behind and lost pictures, each time up to a key picture.
    EXPECT_LT(tags.size(), all.size());
    std::size_t at = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const std::size_t before = at;
        while (at < all.size() && all[at].timestamp != tags[i].timestamp)
            ++at;
        ASSERT_LT(at, all.size()) << "a picture of no source time at " << tags[i].timestamp;
        // Whole: each picture the size it left with.
        EXPECT_EQ(all[at].size, tags[i].size) << tags[i].timestamp;
        if (i > 0 && at != before) {
            EXPECT_TRUE(tags[i].key) << "after a gap, at " << tags[i].timestamp;
        }
        ++at;
    }
    // And played on to the end.
    EXPECT_EQ(all.back().timestamp, tags.back().timestamp);
}

INSTANTIATE_TEST_SUITE_P(RavhostRtmp, StalledRtmpPlayer, ::testing::Values(3, 8),
                         [](const auto& info) { return std::to_string(info.param) + "s"; });

TEST_F(RavhostRtmp, ClientsThatBreakTheRulesAreClosed)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    Publish(stream, "cam");
    const struct {
        const char* name;
        std::vector<uint8_t> afterHandshake;
        const char* logged;
    } cases[] = {
        {"continuation before any header", {0xC3, 1, 2, 3}, "broke the chunk rules"},
        {"unknown stream", PlayCommands("nosuch", ""), "not served: \"\" in \"nosuch\""},
        {"publishing", Command("publish", 2, "cam"), "tried to publish"},
    };
    LogCapture capture;
    for (const auto& c : cases) {
        LoopbackClient client(m_config.rtmpPort);
        ASSERT_TRUE(Handshake(client)) << c.name;
        std::vector<uint8_t> rest(1536, 0);
        rest.insert(rest.end(), c.afterHandshake.begin(), c.afterHandshake.end());
        ASSERT_TRUE(client.Send(rest)) << c.name;
        EXPECT_TRUE(client.ClosedByPeer(kReadBoundMs)) << c.name;
        const std::string log = capture.Take();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << c.name << ": " << log;
    }
    LoopbackClient wrongVersion(m_config.rtmpPort);
    ASSERT_TRUE(wrongVersion.Send(std::vector<uint8_t>{6}));
    EXPECT_TRUE(wrongVersion.ClosedByPeer(kReadBoundMs));
    EXPECT_EQ(0u, Players("cam"));
}

TEST_F(RavhostRtmp, StopAndDestroyWhileAnotherThreadPushes)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "racing");
    std::atomic<bool> unexpected{false};
    std::atomic<int> pushed{0};
    std::thread pusher([&] {
        for (int round = 0; round < 1000; ++round) {
            for (const Packet& packet : stream.packets) {
                const int32_t result = RVH_InputData(publish, 0, packet.bytes.data(),
                                                     static_cast<int32_t>(packet.bytes.size()));
                if (result == RVH_E_HANDLE)
                    return;
                // Stopped: the publish refuses the data until it is destroyed.
                unexpected = unexpected || (result != RVH_OK && result != RVH_E_PUBLISH);
                ++pushed;
            }
        }
    });
    ASSERT_TRUE(WaitFor([&] { return pushed > 200; }));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
    pusher.join();
    EXPECT_FALSE(unexpected);
    EXPECT_EQ(RVH_E_HANDLE, RVH_StartPublish(publish));
}

}  // namespace ravhosttest
