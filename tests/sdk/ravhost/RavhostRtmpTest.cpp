// RTMP as real players see it: ffmpeg and GStreamer pull a publish and decode every frame, two
// publishes reach only their own players, a player that stops reading is dropped while the
// others go on.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "GstreamerFrames.h"
#include "LoopbackClient.h"
#include "RavhostServerFixture.h"
#include "RtmpClientKit.h"
#include "TestEnv.h"
#include "api/RavhostServer.h"
#include "util/RVH_Log.h"

namespace ravhosttest {
namespace {

using testnet::LoopbackClient;

// How long a raw client waits for the server's bytes or its closing.
constexpr int kReadBoundMs = 30000;

// The fixture and codec go into MakeStream; codecName is both compared with the probe's output and
// used as the test's name suffix, so it may hold only letters, digits and underscores.
struct AudioCase {
    const char* fixture;
    uint16_t audioCodec;
    const char* codecName;  // as ffprobe names the audio players receive
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in AudioCase's namespace; a
// failure then shows the codec name instead of the struct's raw bytes.
void PrintTo(const AudioCase& audio, std::ostream* out)
{
    *out << audio.codecName;
}

class RavhostRtmp : public RavhostServerTest {
protected:
    // Takes a handle through create, set parameter and start, in that order. The checks are EXPECT
    // because ASSERT needs a function returning void, so a caller goes on even when a step failed.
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
        // Asks the server object inside this process, so a test can wait until its players have
        // joined before it pushes the first packet.
        return ravhost::RavhostServer::Instance().RtmpPlayerCount(name);
    }

    // Video frames that GStreamer's RTMP source decodes; -1 when the pipeline failed.
    static int GstreamerFrames(const std::string& url)
    {
        // The space and "live=1" stand inside the quotes because librtmp reads its options from
        // the location string, after the URL. Only the demuxer's video pad is linked, so audio is
        // not counted.
        return testnet::GstreamerFrames("rtmpsrc location='" + url +
                                            " live=1' ! flvdemux name=d d.video ! h264parse ! "
                                            "avdec_h264",
                                        60);
    }
};

// The server's log lines, for the tests that check what a refusal says.
std::mutex g_logLock;
// Global because the log sink is a plain function pointer without a context argument. Read and
// write it only under g_logLock.
std::string g_log;

void CaptureLog(int, const char* text)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log += text;
    g_log += '\n';
}

// Swapping with an empty string hands over the text and clears the log in one locked step, so the
// next caller sees only lines logged after this call.
std::string TakeLog()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    std::string taken;
    taken.swap(g_log);
    return taken;
}

class RavhostRtmpAudio : public RavhostRtmp, public ::testing::WithParamInterface<AudioCase> {};

}  // namespace

TEST_P(RavhostRtmpAudio, FfmpegAndGstreamerDecodeEveryFrame)
{
    const AudioCase& audio = GetParam();
    const TestStream stream = MakeStream(testenv::Fixture(audio.fixture), audio.audioCodec);
    // Pins the fixture's size first, so that the later comparisons cannot pass on an empty stream.
    ASSERT_EQ(100, stream.videoFrames);
    ASSERT_GT(stream.audioFrames, 0);
    RVH_PUBLISH publish = Publish(stream, "cam1");

    // Each player blocks until its stream ends, so each needs a thread of its own;
    // std::launch::async rules out a deferred run that would start only at get().
    auto first = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("cam1")); });
    auto second = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("cam1")); });
    // This player names the stream as the play path of an application.
    auto gstreamer =
        std::async(std::launch::async, [&] { return GstreamerFrames(RtmpUrl("live/cam1")); });
    // All three must have joined before the first packet is pushed: a player that came later would
    // miss frames and fail the exact counts below.
    ASSERT_TRUE(WaitFor([] { return Players("cam1") == 3; }));
    EXPECT_TRUE(Push(publish, stream, 2.0));
    // The end of the publish ends the players' streams.
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    // get() waits for the player to finish, which is why the publish is stopped before this loop.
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

// The two streams share their video codec but differ in audio, so the audio codec each probe lists
// shows which publish it was fed from.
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
    // One push runs on its own thread while the other runs here, so both publishes carry data at
    // the same time.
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
    // The shell appends ffmpeg's exit status to the captured output, because the command's text is
    // all the test looks at; "exit=0" would mean that the unknown name was played.
    const std::string out = RunCommand("timeout 30 ffmpeg -v error -nostdin -i '" +
                                       RtmpUrl("unknown") + "' -f null - 2>&1; echo exit=$?");
    EXPECT_EQ(std::string::npos, out.find("exit=0")) << out;
    EXPECT_EQ(0u, Players("unknown"));
}

TEST_F(RavhostRtmp, PlayerThatStopsReadingIsDroppedWhileOthersGoOn)
{
    // A limit of 1 MiB lets the stalled player's unread output reach it within this short stream.
    ravhost::RavhostServer::Instance().SetRtmpOutputLimit(1024 * 1024);
    const TestStream stream = MakeStream(NoisyProgramStream(), 0);
    ASSERT_EQ(100, stream.videoFrames);
    RVH_PUBLISH publish = Publish(stream, "noisy");

    // The stalled player asks to play with a tiny receive window and then reads nothing.
    LoopbackClient stalled(m_config.rtmpPort, 4096);
    ASSERT_TRUE(stalled.Send(ClientHello()));
    // The server's half of the handshake is a version byte and two blocks of 1536 bytes, 3073 in
    // all. It is read here in full; after this the client reads nothing until the final check.
    ASSERT_EQ(1u + 2 * 1536, stalled.Receive(1 + 2 * 1536, kReadBoundMs).size());
    // The client's last handshake block, filled with zeros, travels in one send with the commands
    // that ask for the stream.
    std::vector<uint8_t> rest(1536, 0);
    const std::vector<uint8_t> commands = PlayCommands("noisy", "");
    rest.insert(rest.end(), commands.begin(), commands.end());
    ASSERT_TRUE(stalled.Send(rest));
    auto healthy = std::async(std::launch::async, [&] { return FfmpegDecode(RtmpUrl("noisy")); });
    // The count of 2 includes the stalled client, which proves that it was accepted as a player
    // before the push.
    ASSERT_TRUE(WaitFor([] { return Players("noisy") == 2; }));

    EXPECT_TRUE(Push(publish, stream, 1.0));
    // The fall from 2 to 1 is awaited before the publish stops; afterwards the end of the stream
    // could remove players too and hide the reason.
    EXPECT_TRUE(WaitFor([] { return Players("noisy") == 1; }));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(stream.videoFrames, healthy.get().video);
    EXPECT_TRUE(stalled.ClosedByPeer(kReadBoundMs));
}

TEST_F(RavhostRtmp, ClientsThatBreakTheRulesAreClosed)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    Publish(stream, "cam");
    // Each row gives the bytes sent after a valid handshake and a piece of the log line expected
    // for them. In the first, 0xC3 has its top two bits set, a chunk header that reuses the
    // previous one on its chunk stream, and there is none yet.
    const struct {
        const char* name;
        std::vector<uint8_t> afterHandshake;
        const char* logged;
    } cases[] = {
        {"continuation before any header", {0xC3, 1, 2, 3}, "broke the chunk rules"},
        {"unknown stream", PlayCommands("nosuch", ""), "not served: \"\" in \"nosuch\""},
        {"publishing", Command("publish", 2, "cam"), "tried to publish"},
    };
    // The sink is swapped only for these cases, and the previous one is put back after the loop.
    const pelliton::RVH_LogSink previous = pelliton::RVH_SetLogSink(&CaptureLog);
    for (const auto& c : cases) {
        LoopbackClient client(m_config.rtmpPort);
        ASSERT_TRUE(client.Send(ClientHello())) << c.name;
        ASSERT_EQ(1u + 2 * 1536, client.Receive(1 + 2 * 1536, kReadBoundMs).size()) << c.name;
        std::vector<uint8_t> rest(1536, 0);
        rest.insert(rest.end(), c.afterHandshake.begin(), c.afterHandshake.end());
        ASSERT_TRUE(client.Send(rest)) << c.name;
        EXPECT_TRUE(client.ClosedByPeer(kReadBoundMs)) << c.name;
        // Taken after the connection has closed, and emptied for the next row, so a match cannot
        // come from an earlier case.
        const std::string log = TakeLog();
        EXPECT_NE(std::string::npos, log.find(c.logged)) << c.name << ": " << log;
    }
    pelliton::RVH_SetLogSink(previous);
    LoopbackClient wrongVersion(m_config.rtmpPort);
    // A lone version byte other than RTMP's 3 must be enough for the closing, without the rest of
    // the handshake.
    ASSERT_TRUE(wrongVersion.Send(std::vector<uint8_t>{6}));
    EXPECT_TRUE(wrongVersion.ClosedByPeer(kReadBoundMs));
    EXPECT_EQ(0u, Players("cam"));
}

// One thread pushes without pause while this one stops and destroys the publish. The pusher may
// see success, then refusals, and finally an invalid handle, which ends it.
TEST_F(RavhostRtmp, StopAndDestroyWhileAnotherThreadPushes)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    RVH_PUBLISH publish = Publish(stream, "racing");
    std::atomic<bool> unexpected{false};
    std::atomic<int> pushed{0};
    std::thread pusher([&] {
        // The bound on rounds ends the thread even if the handle error never comes.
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
    // Waits until the pusher is well under way, so that stop and destroy meet a running stream of
    // calls.
    ASSERT_TRUE(WaitFor([&] { return pushed > 200; }));
    EXPECT_EQ(RVH_OK, RVH_StopPublish(publish));
    EXPECT_EQ(RVH_OK, RVH_DestroyPublish(publish));
    // The join comes before the flag is checked, so the last result counts too.
    pusher.join();
    EXPECT_FALSE(unexpected);
    // A destroyed handle must still be recognised and refused when it is used again.
    EXPECT_EQ(RVH_E_HANDLE, RVH_StartPublish(publish));
}

}  // namespace ravhosttest
