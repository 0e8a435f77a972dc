// A local recording published by its task thread over each protocol and pulled by ffmpeg; the
// task's reports when the file is refused, damaged or missing; pause, resume and end; a task
// that loops and ends without a word in the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "EngineTestKit.h"
#include "LibavLogLines.h"
#include "LibavLogCapture.h"
#include "ProcessOutputCapture.h"
#include "RunCommand.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;
using mediaprobe::RVH_PUBLISH_HLS;
using mediaprobe::RVH_PUBLISH_RTSP;

namespace {

constexpr int kPulledFrames = 100;

using LocalTask = Task<CThreadLocalFile>;

class LocalFileTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

std::string Recording()
{
    return testenv::Fixture("publish_h264.rec");
}

const std::vector<std::string>& ReferenceFrames()
{
    static const std::vector<std::string> frames =
        DecodedFrames("", testenv::Fixture("h264.ps"), 1000);
    return frames;
}

std::string Joined(const std::vector<std::string>& crcs)
{
    std::string text;
    for (const std::string& crc : crcs)
        text += crc + " ";
    return text;
}

std::string WriteFile(const std::string& name, const std::string& bytes)
{
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Files that are not published: the task reports the code and the failure, and idles until ended.
TEST_F(LocalFileTaskTest, RefusedFilesReportTheirCodeAndEndCleanly)
{
    struct Case {
        std::string path;
        std::string code;
    };
    const Case cases[] = {
        {testenv::Fixture("missing.rec"), "det:132"},
        // Without the key its players would get noise.
        {testenv::Fixture("recording_h264_enc.rec"), "det:69"},
        {WriteFile("short.rec", std::string(10, 'x')), "det:4"},
        {WriteFile("noise.rec", std::string(70000, '\x5a')), "det:4"},
    };
    for (const Case& c : cases) {
        LocalTask task(c.path, RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started) << c.path;
        ASSERT_TRUE(task.events->WaitFor("state:1")) << c.path << ": " << task.events->Text();
        EXPECT_EQ(task.events->Events().front(), c.code) << c.path;
        EXPECT_TRUE(task.End()) << c.path;
        EXPECT_FALSE(task.events->Has("state:0")) << c.path << ": " << task.events->Text();
    }
}

// A recording whose middle is overwritten with noise: the task goes on publishing through it.
TEST_F(LocalFileTaskTest, DamagedRecordingKeepsPublishing)
{
    std::string bytes = ReadFile(Recording());
    ASSERT_GT(bytes.size(), 100000U);
    std::mt19937 random(7);
    for (std::size_t at = bytes.size() / 3; at < bytes.size() / 3 + 20000; ++at)
        bytes[at] = static_cast<char>(random());
    LocalTask task(WriteFile("damaged.rec", bytes), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    const auto pulled = PullFrames(RVH_PUBLISH_RTSP, 0, task.name, kPulledFrames);
    EXPECT_EQ(pulled.size(), static_cast<std::size_t>(kPulledFrames));
    EXPECT_TRUE(task.events->Has("state:0")) << task.events->Text();
    EXPECT_FALSE(task.events->Has("state:1")) << task.events->Text();
    EXPECT_TRUE(task.End());
}

TEST_F(LocalFileTaskTest, PauseKeepsThePublishPointAndResumeReportsPublishing)
{
    LocalTask task(Recording(), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0"));
    EXPECT_FALSE(task.thread->StopTask(task.id + 1000, false));
    ASSERT_TRUE(task.PauseAndResume()) << task.events->Text();
    EXPECT_FALSE(task.thread->isFinished());
    const auto pulled = PullFrames(RVH_PUBLISH_RTSP, 0, task.name, 25);
    EXPECT_EQ(pulled.size(), 25U);
    EXPECT_TRUE(task.End());
}

// The main window ends a task from its own thread while the task's thread is inside the input.
TEST_F(LocalFileTaskTest, EndFromAnotherThreadDuringInput)
{
    LocalTask task(Recording(), RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0"));
    bool stopped = false;
    std::thread stopper([&] { stopped = task.thread->StopTask(task.id, true); });
    stopper.join();
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(task.events->WaitFor("end:1")) << task.events->Text();
    EXPECT_TRUE(WaitUntil([&] { return task.thread->isFinished(); }));
    task.thread.reset();
}

// A camera's recording with a key picture every eight seconds, published over HLS: while the
// pictures of a group go out at their pace, the task's reading waits for the transform instead of
// failing, and a player gets group after group.
TEST_F(LocalFileTaskTest, LongGroupsOfPicturesKeepPublishing)
{
    LocalTask task(testenv::Fixture("publish_h264_longgop.rec"), RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // Two whole groups, the second only once the first has been waited for.
    EXPECT_EQ(PullFrames(RVH_PUBLISH_HLS, 0, task.name, 250).size(), 250U);
    EXPECT_FALSE(task.events->Has("state:1")) << task.events->Text();
    EXPECT_TRUE(task.End());
}

// A task deleted while it publishes, without an end request (the program closing): its publisher
// stops before it goes, and its publish point with it.
TEST_F(LocalFileTaskTest, TaskDeletedWhilePublishingTakesItsPublishPointAlong)
{
    LocalTask task(Recording(), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_EQ(PullFrames(RVH_PUBLISH_RTSP, 0, task.name, 10).size(), 10U);
    task.thread.reset();
    EXPECT_TRUE(
        DecodedFrames("-rtsp_transport tcp", PullUrl(RVH_PUBLISH_RTSP, 0, task.name), 1).empty());
}

// A task ended by the user (its row deleted) or by the program closing (its thread deleted
// without an end request) ends its players at the picture they are at: what the transform still
// holds, seconds of the recording, never reaches them in a rush.
TEST_F(LocalFileTaskTest, StopEndsPlayersAtThePictureTheyAreAt)
{
    struct Case {
        const char* name;
        int publishType;
        const char* options;
        bool close;
    };
    const Case cases[] = {{"delete, RTSP/TCP", RVH_PUBLISH_RTSP, "-rtsp_transport tcp", false},
                          {"close, RTMP", mediaprobe::RVH_PUBLISH_RTMP, "", true}};
    for (const Case& c : cases) {
        LocalTask task(Recording(), c.publishType);
        ASSERT_TRUE(task.started) << c.name;
        ASSERT_EQ(PullFrames(c.publishType, 0, task.name, 5).size(), 5U) << c.name;
        // The player's packets, a line each as it reads them.
        const std::string packets =
            ::testing::TempDir() + "engine_stop_packets_" + std::to_string(getpid());
        const std::string command =
            std::string("timeout 60 stdbuf -oL ffprobe -v error ") + c.options +
            " -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 '" +
            PullUrl(c.publishType, 0, task.name) + "' 2>/dev/null >'" + packets + "'";
        const auto started = std::chrono::steady_clock::now();
        auto player =
            std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
        // The player plays a few seconds of the recording, however long a loaded machine takes
        // it to connect and probe the stream.
        ASSERT_TRUE(WaitUntil([&] { return PlayedMediaSpan(ReadFile(packets)) >= 2.0; },
                              std::chrono::seconds(40)))
            << c.name;
        const auto stopped = std::chrono::steady_clock::now();
        if (c.close)
            task.thread.reset();
        else
            ASSERT_TRUE(task.End()) << c.name;
        // Its publish point gone, the player ends.
        ASSERT_TRUE(WaitUntil(
            [&] { return player.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(40)))
            << c.name;
        player.get();
        const double played = std::chrono::duration<double>(stopped - started).count();
        const double media = PlayedMediaSpan(ReadFile(packets));
        std::remove(packets.c_str());
        EXPECT_GT(media, 0) << c.name;
        EXPECT_LT(media, played + 1.0) << c.name << ": played " << played << " s";
    }
}

TEST_F(LocalFileTaskTest, ThreeTasksAtOnce)
{
    LocalTask rtsp(Recording(), RVH_PUBLISH_RTSP);
    LocalTask hls(Recording(), RVH_PUBLISH_HLS);
    LocalTask rtmp(Recording(), mediaprobe::RVH_PUBLISH_RTMP);
    ASSERT_TRUE(rtsp.started && hls.started && rtmp.started);
    for (LocalTask* task : {&rtsp, &hls, &rtmp})
        EXPECT_TRUE(task->events->WaitFor("state:0")) << task->events->Text();
    EXPECT_GE(LongestReferenceRun(PullFrames(RVH_PUBLISH_RTSP, 0, rtsp.name, kPulledFrames),
                                  ReferenceFrames()),
              25);
    EXPECT_GE(LongestReferenceRun(PullFrames(RVH_PUBLISH_HLS, 0, hls.name, kPulledFrames),
                                  ReferenceFrames()),
              25);
    for (LocalTask* task : {&rtsp, &hls, &rtmp}) {
        EXPECT_FALSE(task->events->Has("state:1")) << task->events->Text();
        EXPECT_TRUE(task->End());
    }
}

struct Player {
    const char* name;
    int publishType;
    const char* options;
};

class PublishedRecording : public LocalFileTaskTest, public ::testing::WithParamInterface<Player> {
protected:
    Decoded Pull(const std::string& name, int frames) const
    {
        return PullDecoded(GetParam().publishType, 0, name, frames, GetParam().options);
    }
};

void PrintTo(const Player& player, std::ostream* out)
{
    *out << player.name;
}

// Every picture, bit for bit and in order (across the recording's loop), and not a complaint of
// the decoder.
void ExpectWholePictures(const Decoded& pulled, int count)
{
    EXPECT_EQ(pulled.crcs.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(LongestReferenceRun(pulled.crcs, ReferenceFrames()), count) << Joined(pulled.crcs);
    EXPECT_EQ(pulled.errors, "");
}

// Paused, the task's pictures stop reaching players, though the transform has seconds of them
// queued; resumed, the stream goes on whole from where it stopped.
TEST_F(LocalFileTaskTest, PauseStopsThePicturesAndResumeGoesOnWhole)
{
    LocalTask task(Recording(), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    // By now the reading has filled the transform's queue.
    ASSERT_EQ(PullFrames(RVH_PUBLISH_RTSP, 0, task.name, 25).size(), 25U);
    ASSERT_TRUE(task.Pause()) << task.events->Text();
    // A player that gets no data for 3 s gives up; queued pictures (a key picture every second)
    // would reach it well before.
    const Decoded paused = DecodeFrames("-rtsp_transport tcp -timeout 3000000",
                                        PullUrl(RVH_PUBLISH_RTSP, 0, task.name), 25);
    EXPECT_TRUE(paused.crcs.empty()) << paused.crcs.size() << " pictures while paused";
    ASSERT_TRUE(task.Resume()) << task.events->Text();
    ExpectWholePictures(PullDecoded(RVH_PUBLISH_RTSP, 0, task.name, 50), 50);
    EXPECT_TRUE(task.End());
}

// The number after the last segment an HLS playlist lists: its media sequence plus its segments.
int SegmentsCut(const std::string& playlist)
{
    const std::string tag = "#EXT-X-MEDIA-SEQUENCE:";
    const std::size_t at = playlist.find(tag);
    if (at == std::string::npos)
        return 0;
    int segments = 0;
    for (std::size_t found = playlist.find("#EXTINF"); found != std::string::npos;
         found = playlist.find("#EXTINF", found + 1))
        ++segments;
    return std::stoi(playlist.substr(at + tag.size())) + segments;
}

// The media seconds of the latest `count` segments an HLS playlist lists (their EXTINF).
double LatestSegmentsSeconds(const std::string& playlist, int count)
{
    std::vector<double> durations;
    const std::string tag = "#EXTINF:";
    for (std::size_t found = playlist.find(tag); found != std::string::npos;
         found = playlist.find(tag, found + 1))
        durations.push_back(std::stod(playlist.substr(found + tag.size())));
    double seconds = 0;
    for (int i = 0; i < count && i < static_cast<int>(durations.size()); ++i)
        seconds += durations[durations.size() - 1 - static_cast<std::size_t>(i)];
    return seconds;
}

// Recordings with a key picture every 10 and every 20 seconds go out at their own pace: an HLS
// segment ends only at the next key picture and its EXTINF is as long as its pictures last, so the
// segments cut over 20 s of the clock hold 20 s of pictures, neither more (a whole group of
// pictures out at once) nor less. The measure runs from one cut to another: each is seen within
// a poll of the moment its key picture went out, however loaded the machine.
TEST_F(LocalFileTaskTest, LongGroupsOfPicturesGoOutAtTheirPace)
{
    constexpr int kMeasuredSeconds = 20;
    const std::pair<const char*, int> files[] = {{"publish_gop10s.ps", 10},
                                                 {"publish_gop20s.ps", 20}};
    for (const auto& [file, group] : files) {
        LocalTask task(testenv::Fixture(file), RVH_PUBLISH_HLS);
        ASSERT_TRUE(task.started) << file;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << file << ": " << task.events->Text();
        const std::string playlist = PullUrl(RVH_PUBLISH_HLS, 0, task.name);
        int first = 0;
        ASSERT_TRUE(WaitUntil([&] { return (first = SegmentsCut(HttpBody(playlist))) > 0; },
                              std::chrono::seconds(4 * group)))
            << file;
        const auto start = std::chrono::steady_clock::now();
        const int segments = kMeasuredSeconds / group;
        std::string body;
        ASSERT_TRUE(WaitUntil(
            [&] { return SegmentsCut(body = HttpBody(playlist)) >= first + segments; },
            std::chrono::seconds(4 * kMeasuredSeconds)))
            << file << ": " << body;
        const double clock =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double pace = LatestSegmentsSeconds(body, SegmentsCut(body) - first) / clock;
        EXPECT_GE(pace, 0.95) << file << ": " << body;
        EXPECT_LE(pace, 1.05) << file << ": " << body;
        EXPECT_FALSE(task.events->Has("state:1")) << file << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << file;
    }
}

// Paused, an HLS task cuts no new segments (one under way may still close); resumed, it goes on.
TEST_F(LocalFileTaskTest, PausedHlsTaskCutsNoNewSegments)
{
    LocalTask task(Recording(), RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    ASSERT_EQ(PullFrames(RVH_PUBLISH_HLS, 0, task.name, 25).size(), 25U);
    const std::string playlist = PullUrl(RVH_PUBLISH_HLS, 0, task.name);
    ASSERT_TRUE(task.Pause()) << task.events->Text();
    const int atPause = SegmentsCut(HttpBody(playlist));
    ASSERT_GT(atPause, 0);
    // Two-second segments: a running task would cut three or four in this time.
    EXPECT_FALSE(WaitUntil([&] { return SegmentsCut(HttpBody(playlist)) > atPause + 1; },
                           std::chrono::seconds(8)));
    ASSERT_TRUE(task.Resume()) << task.events->Text();
    EXPECT_TRUE(WaitUntil([&] { return SegmentsCut(HttpBody(playlist)) > atPause + 1; }));
    EXPECT_TRUE(task.End());
}

TEST_P(PublishedRecording, PlayerDecodesTheRecordingFrameForFrame)
{
    ASSERT_GE(ReferenceFrames().size(), 100U);
    LocalTask task(Recording(), GetParam().publishType);
    ASSERT_TRUE(task.started);
    // The player asks from the start, as one waiting for the stream would.
    const Decoded pulled = Pull(task.name, kPulledFrames);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // The recording has no audio: accepted whole, with nothing to leave out.
    EXPECT_EQ(task.events->Events().front(), "det:0") << task.events->Text();
    ExpectWholePictures(pulled, kPulledFrames);
    EXPECT_FALSE(task.events->Has("state:1"));
    EXPECT_TRUE(task.End());
}

// A player that joins after the recording has played through once starts at a key picture that
// carries no parameter sets of its own, and its decoder has nothing to complain of from there.
TEST_P(PublishedRecording, LateJoinerDecodesFromItsFirstKeyPicture)
{
    // The fixture has a key picture every 25, the first of each group in output order.
    constexpr std::size_t kGroup = 25;
    ASSERT_GE(ReferenceFrames().size(), 100U);
    LocalTask task(Recording(), GetParam().publishType);
    ASSERT_TRUE(task.started);
    const std::size_t once = ReferenceFrames().size() + 10;
    ASSERT_EQ(Pull(task.name, static_cast<int>(once)).crcs.size(), once);
    const Decoded late = Pull(task.name, 50);
    ExpectWholePictures(late, 50);
    ASSERT_FALSE(late.crcs.empty());
    const auto first = std::find(ReferenceFrames().begin(), ReferenceFrames().end(), late.crcs[0]);
    ASSERT_NE(first, ReferenceFrames().end());
    EXPECT_EQ(static_cast<std::size_t>(first - ReferenceFrames().begin()) % kGroup, 0U);
    EXPECT_FALSE(task.events->Has("state:1"));
    EXPECT_TRUE(task.End());
}

// The player sees each picture at its own time, one frame apart, and never before it is decoded.
TEST_P(PublishedRecording, PicturesKeepTheirTimes)
{
    constexpr double kFrame = 0.040;
    constexpr int kPackets = 60;
    LocalTask task(Recording(), GetParam().publishType);
    ASSERT_TRUE(task.started);
    ASSERT_EQ(Pull(task.name, 10).crcs.size(), 10U);
    const auto times =
        PulledPacketTimes(GetParam().publishType, 0, task.name, kPackets, GetParam().options);
    ASSERT_GE(times.size(), static_cast<std::size_t>(kPackets) - 1);
    std::vector<double> shown;
    for (const PacketTimes& packet : times) {
        // An RTSP player times the packets it got before the server's first report as it can.
        if (std::isnan(packet.pts))
            continue;
        if (!std::isnan(packet.dts)) {
            EXPECT_GE(packet.pts + 1e-6, packet.dts);
        }
        shown.push_back(packet.pts);
    }
    ASSERT_GE(shown.size(), static_cast<std::size_t>(kPackets) - 10);
    std::sort(shown.begin(), shown.end());
    // Away from the ends of the window, whose neighbours in presentation order lie outside it.
    for (std::size_t i = 6; i + 6 < shown.size(); ++i)
        EXPECT_NEAR(shown[i] - shown[i - 1], kFrame, 0.002) << "at " << shown[i];
    EXPECT_TRUE(task.End());
}

// The recordings the suite writes publish over each protocol and the task reports no failure: ours
// (the media header and our program stream with its map), the fixtures' test recording (the
// header before ffmpeg's program stream, which has no map), ffmpeg's program stream alone, a
// plain transport stream, the converter's PS and TS outputs without and with sound, and its TOV
// output without sound (the block stream carries no sound that a protocol publishes: with sound it
// is refused in the dialog, the window's tests).
TEST_P(PublishedRecording, RecordingsWithAndWithoutAHeaderPublish)
{
    const std::string files[] = {"publish_h264.rec",
                                 "recording_h264.rec",
                                 "h264.ps",
                                 "h264.ts",
                                 "publish_converted/converted_ps_none.ps",
                                 "publish_converted/converted_ps_alaw.ps",
                                 "publish_converted/converted_ts_none.ts",
                                 "publish_converted/converted_ts_alaw.ts",
                                 "publish_converted/converted_tov_none.mp4"};
    for (const std::string& file : files) {
        LocalTask task(testenv::Fixture(file), GetParam().publishType);
        ASSERT_TRUE(task.started) << file;
        const Decoded pulled = Pull(task.name, 30);
        EXPECT_EQ(pulled.crcs.size(), 30U) << file << ": " << task.events->Text();
        EXPECT_FALSE(task.events->Has("state:1")) << file << ": " << task.events->Text();
        EXPECT_FALSE(task.events->HasPublishFailure()) << file << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Players, PublishedRecording,
    ::testing::Values(Player{"RtspTcp", RVH_PUBLISH_RTSP, "-rtsp_transport tcp"},
                      Player{"RtspUdp", RVH_PUBLISH_RTSP, "-rtsp_transport udp"},
                      Player{"Hls", RVH_PUBLISH_HLS, ""},
                      Player{"Rtmp", mediaprobe::RVH_PUBLISH_RTMP, ""}),
    [](const ::testing::TestParamInfo<Player>& info) { return std::string(info.param.name); });

}  // namespace

// A recording with G.711 sound, which the transform takes out of the program stream, played three
// times over and ended: nothing is logged (the end of the input falls inside a packet, which the
// reader once took for a damaged one) and the player gets every picture of every pass.
TEST_F(LocalFileTaskTest, ThreePassesAndTheEndLogNothingAndLoseNoPicture)
{
    const std::string file = testenv::Fixture("publish_av_alaw.rec");
    const std::vector<std::string> reference =
        DecodedFrames("-skip_initial_bytes 40 -f mpeg", file, 1000);
    ASSERT_EQ(reference.size(), 100U);
    LocalTask task(file, RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // From the start of publishing on: the transform's reader logs through FFmpeg. (The file
    // check before it reads the sound with a general demuxer, which names it MPEG audio.)
    const LibavLogCapture warnings(AV_LOG_WARNING);
    const int count = 3 * static_cast<int>(reference.size());
    const Decoded pulled = PullDecoded(RVH_PUBLISH_RTSP, 0, task.name, count);
    EXPECT_EQ(pulled.crcs.size(), static_cast<std::size_t>(count));
    EXPECT_EQ(LongestReferenceRun(pulled.crcs, reference), count) << Joined(pulled.crcs);
    EXPECT_EQ(pulled.errors, "");
    EXPECT_TRUE(task.End());
    EXPECT_EQ(LibavLogCapture::Text(), "");
}

// A one-second recording with sound published on loop ten times while a player reloads its
// playlist: every layer's log lines together stay few, as a repeated line is written once with
// its count and routine requests are not logged.
TEST_F(LocalFileTaskTest, TenLoopsOfAShortRecordingLogFewLines)
{
    // As the program does in its main.
    ravlink::InstallLibavLogLines();
    ProcessOutputCapture output;
    LocalTask task(testenv::Fixture("publish_short_alaw.rec"), RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    const Decoded pulled =
        PullDecoded(RVH_PUBLISH_HLS, 0, task.name, 10 * 25, "-http_persistent 0");
    EXPECT_GE(pulled.crcs.size(), 200U);
    EXPECT_TRUE(task.End());
    const std::string log = output.Finish();
    const long lines = std::count(log.begin(), log.end(), '\n');
    EXPECT_LT(lines, 100) << log;
    // The player's requests, each on a connection of its own, ended as they should.
    EXPECT_EQ(log.find(" close, "), std::string::npos) << log;
}

// A 4K transport stream with mono AAC whose first sound lies behind more pictures than the probe
// reads, so that the header cannot tell the sound's rate: published over HLS, a player gets its
// pictures and its sound.
TEST_F(LocalFileTaskTest, FourKWithSoundBeyondTheProbePublishesOverHls)
{
    LocalTask task(testenv::Fixture("publish/4k_mono_aac.ts"), RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    EXPECT_EQ(PullFrames(RVH_PUBLISH_HLS, 0, task.name, 25).size(), 25U) << task.events->Text();
    const std::string sound = testnet::RunCommand(
        "timeout 60 ffprobe -v error -select_streams a -show_entries stream=codec_name,channels "
        "-of csv=p=0 '" +
        PullUrl(RVH_PUBLISH_HLS, 0, task.name) + "'");
    EXPECT_NE(sound.find("aac,1"), std::string::npos) << sound;
    EXPECT_FALSE(task.events->HasPublishFailure()) << task.events->Text();
    EXPECT_TRUE(task.End());
}

// A recorder's transport stream whose program map lists 380 streams (nearly 2 KB over eleven
// packets, past the standard's bound of a map section), its pictures and AAC first among them:
// published over RTSP, a player reads four seconds of both.
TEST_F(LocalFileTaskTest, MapOf380StreamsPublishesPicturesAndSound)
{
    constexpr int kSeconds = 4;
    LocalTask task(testenv::Fixture("h264_aac_380_pids.ts"), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // A line for each packet, the pictures' first on 0, the sound's on 1.
    std::istringstream lines(testnet::RunCommand(
        "timeout 60 ffmpeg -v error -nostdin -rtsp_transport tcp -i '" +
        PullUrl(RVH_PUBLISH_RTSP, 0, task.name) + "' -map 0:v -map 0:a -c copy -t " +
        std::to_string(kSeconds) + " -f framecrc - 2>&1"));
    int pictures = 0;
    int sound = 0;
    for (std::string line; std::getline(lines, line);) {
        pictures += line.rfind("0,", 0) == 0 ? 1 : 0;
        sound += line.rfind("1,", 0) == 0 ? 1 : 0;
    }
    EXPECT_GE(pictures, (kSeconds - 1) * 25) << task.events->Text();
    EXPECT_GE(sound, (kSeconds - 1) * 44100 / 1024) << task.events->Text();
    EXPECT_FALSE(task.events->HasPublishFailure()) << task.events->Text();
    EXPECT_TRUE(task.End());
}
