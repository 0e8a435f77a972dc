// Sound that stops for ten seconds and resumes, from a camera pulled over RTSP, from a camera that
// serves a transport stream over HTTP and from a recording published as a file, published over
// RTSP, RTMP and HLS and played by ffmpeg and (over RTSP and HLS) by GStreamer: every beep outside
// the silence arrives, the first beeps after the resume sit with their flashes, and so does every
// later one; and the recording's sound reaches an RTSP player as early for its time across the
// silence as before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "EngineTestKit.h"
#include "GstRtspPeerProcess.h"
#include "MarkerPlayers.h"
#include "RtspTestClient.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "engine/CThreadNetStream.h"
#include "probe/PortConfig.h"
#include "probe/PublishTypes.h"

using namespace enginetest;
using mediaprobe::RVH_PUBLISH_HLS;
using mediaprobe::RVH_PUBLISH_RTMP;
using mediaprobe::RVH_PUBLISH_RTSP;

namespace {

// The sources' sound stops 10 s into them and resumes at 20 s: ten beeps are missing. A player
// joins a few seconds in and plays past the resume and several beeps after it. The HTTP camera's
// sound stops 10 s later: its players join only once the task has pulled it for seconds, which a
// loaded machine stretches to ten and more.
constexpr int kSilentBeeps = 10;
constexpr double kPlaySeconds = 26;
constexpr double kLaterSilence = 10;
// A flash and its beep lie closer than this, however badly out of step; beeps are a second apart.
constexpr double kPaired = 0.5;
// How far a beep may lie from its flash: at the resume, and from the next beep on.
constexpr double kAtResume = 0.04;
constexpr double kSteady = 0.02;
// The first beeps after the resume held to kAtResume rather than kSteady.
constexpr int kResumeBeeps = 2;
// After the resume the players play this many beeps at least.
constexpr int kBeepsAfterResume = 4;
// A player joining is out of step until it has the sender reports (a camera sends its first one
// up to 3.1 s into its session) or its first complete segment.
constexpr double kSettling = 4;

struct Row {
    // "camera" (pulled over RTSP), "httpts" (a camera's transport stream pulled over HTTP) or
    // "file".
    const char* source;
    const char* protocol;
    int publishType;
    const char* ffmpegOptions;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.source << " over " << row.protocol;
}

std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (const char* source : {"camera", "httpts", "file"}) {
        rows.push_back({source, "rtsp", RVH_PUBLISH_RTSP, "-rtsp_transport tcp"});
        rows.push_back({source, "rtmp", RVH_PUBLISH_RTMP, ""});
        // ffmpeg takes a step of ten seconds or more in a transport stream's times for a clock
        // that jumped and closes it up, as the silence's is: here it is a silence.
        rows.push_back({source, "hls", RVH_PUBLISH_HLS, "-dts_delta_threshold 30"});
    }
    return rows;
}

// Each flash after the settling, with the offset of the nearest beep (NaN without one within
// kPaired), in the order shown.
struct FlashBeep {
    double flash;
    double offset;
};

std::vector<FlashBeep> PairFlashes(const Played& played)
{
    std::vector<FlashBeep> pairs;
    if (played.video.empty())
        return pairs;
    const double settled = *std::min_element(played.video.begin(), played.video.end()) + kSettling;
    const double soundEnd =
        played.audio.empty() ? 0 : *std::max_element(played.audio.begin(), played.audio.end());
    for (const double flash : played.videoMarks) {
        // The play's last flash may come without the sound of its beep.
        if (flash < settled || flash > soundEnd - kSteady)
            continue;
        double offset = NAN;
        for (const double beep : played.audioMarks) {
            if (std::fabs(beep - flash) < kPaired &&
                (std::isnan(offset) || std::fabs(beep - flash) < std::fabs(offset)))
                offset = beep - flash;
        }
        pairs.push_back({flash, offset});
    }
    return pairs;
}

// The silence holds the longest run of flashes without a beep; every other flash has its beep,
// within kAtResume for the first after the silence and within kSteady for the rest.
void ExpectResumedInStep(const Played& played, const std::string& what)
{
    const std::vector<FlashBeep> pairs = PairFlashes(played);
    std::ostringstream offsets;
    std::size_t runStart = 0;
    std::size_t longestStart = 0;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        offsets << " " << pairs[i].offset;
        if (!std::isnan(pairs[i].offset)) {
            runStart = i + 1;
            continue;
        }
        if (i + 1 - runStart > longest) {
            longest = i + 1 - runStart;
            longestStart = runStart;
        }
    }
    std::cout << "[ figures  ] " << what << ": beep after flash, s:" << offsets.str() << std::endl;
    // The silence was played through and nothing beside it was lost.
    EXPECT_GE(longest, static_cast<std::size_t>(kSilentBeeps - 1)) << what << ":" << offsets.str();
    EXPECT_LE(longest, static_cast<std::size_t>(kSilentBeeps)) << what << ":" << offsets.str();
    const std::size_t resumed = longestStart + longest;
    EXPECT_GE(pairs.size(), resumed + kBeepsAfterResume) << what << ":" << offsets.str();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i >= longestStart && i < resumed)
            continue;
        const bool atResume = i >= resumed && i < resumed + kResumeBeeps;
        EXPECT_LE(std::fabs(pairs[i].offset), atResume ? kAtResume : kSteady)
            << what << ": flash " << pairs[i].flash << " s, beep after flash, s:" << offsets.str();
    }
}

class ResumedSoundTable : public ::testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

// Publishes `source` as a task of ThreadType over the row's protocol and plays it with both
// players at once for `seconds`.
template <typename ThreadType>
void PlayResumed(const Row& row, const std::string& source, double seconds = kPlaySeconds)
{
    const std::string what = std::string(row.source) + " over " + row.protocol;
    Task<ThreadType> task(source, row.publishType);
    ASSERT_TRUE(task.started) << what;
    ASSERT_TRUE(task.events->WaitFor("state:0")) << what << ": " << task.events->Text();
    const std::string url = PullUrl(row.publishType, 0, task.name);
    ASSERT_TRUE(WaitPlayable(row.publishType, row.ffmpegOptions, url)) << what;
    // Over RTSP GStreamer times each kind by its RTP times and lines them up by the sender
    // reports: timing packets by their arrival measures how a loaded machine schedules it (the
    // arrival of the sound is measured below, where no player's scheduling comes between).
    const std::string gstSource = GstreamerSource(
        row.publishType == RVH_PUBLISH_RTSP ? "rtspt" + url.substr(url.find(':')) : url);
    auto byFfmpeg = std::async(std::launch::async,
                               [&] { return PlayWithFfmpeg(row.ffmpegOptions, url, seconds); });
    // GStreamer's FLV reader takes a step of more than two seconds in a track's times for a
    // clock that jumped and closes it up: over RTMP a silence that long is ffmpeg's to measure.
    const bool byGstreamerToo = row.publishType != RVH_PUBLISH_RTMP;
    auto byGstreamer = std::async(std::launch::async, [&] {
        return byGstreamerToo ? PlayWithGstreamer(gstSource, true, seconds) : Played{};
    });
    ExpectResumedInStep(Await(byFfmpeg), what + " (ffmpeg)");
    const Played byGstreamerPlayed = Await(byGstreamer);
    if (byGstreamerToo)
        ExpectResumedInStep(byGstreamerPlayed, what + " (GStreamer)");
    EXPECT_TRUE(task.End()) << what;
}

TEST_P(ResumedSoundTable, BeepsStayWithTheirFlashesAcrossTheSilence)
{
    const Row& row = GetParam();
    if (std::string(row.source) == "file") {
        PlayResumed<CThreadLocalFile>(row, testenv::Fixture("publish/file_resumed_aac.ts"));
        return;
    }
    if (std::string(row.source) == "httpts") {
        // The camera serves its minute from its start at its pace.
        PacedTsServer camera(testenv::Fixture("publish/camera_resumed_late_aac.ts"), 60);
        PlayResumed<CThreadNetStream>(row, camera.Url(), kPlaySeconds + kLaterSilence);
        return;
    }
    // The task pulls the camera's stream from its start.
    testpeer::GstRtspPeerProcess camera(
        {"--file", testenv::Fixture("publish/camera_resumed_aac.mkv"), "--audio", "aac"});
    ASSERT_GT(camera.Port(), 0);
    PlayResumed<CThreadNetStream>(row, camera.Url());
}

// What a player that times each kind by when its packets arrive sees over RTSP: no sound packet of
// the recording comes seconds later for its time than the rest, neither at the resume nor the last
// before the silence, which its muxer stored only where the sound resumes.
TEST_F(ResumedSoundTable, RecordingsSoundArrivesAtOneDistanceFromItsTimeAcrossTheSilence)
{
    Task<CThreadLocalFile> task(testenv::Fixture("publish/file_resumed_aac.ts"), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
    std::string why;
    ASSERT_TRUE(PlayOverTcp(client, PullUrl(RVH_PUBLISH_RTSP, 0, task.name), &why)) << why;
    constexpr double kSoundRate = 48000;
    // Past the resume and a few seconds on, as the file plays from its start.
    constexpr double kSoundSeconds = 24;
    // A loaded machine's stall delays a packet by far less; the sound held over the silence came
    // nine seconds late.
    constexpr double kMostLate = 1;
    const auto start = std::chrono::steady_clock::now();
    // Each sound packet's time and its lead (its time less its arrival, s).
    std::vector<std::pair<double, double>> leads;
    while (leads.empty() || leads.back().first - leads.front().first < kSoundSeconds) {
        const pellitonhost::InterleavedPacket packet = client.ReadPacket(15000);
        ASSERT_GE(packet.channel, 0) << leads.size();
        if (packet.channel != 2 || packet.data.size() <= 12)
            continue;
        const double arrived =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double time = pellitonhost::RtpTimestamp(packet.data) / kSoundRate;
        leads.push_back({time, time - arrived});
    }
    std::vector<double> sorted;
    for (const auto& lead : leads)
        sorted.push_back(lead.second);
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (const auto& [time, lead] : leads) {
        EXPECT_LE(median - lead, kMostLate)
            << "sound of " << time - leads.front().first << " s came " << median - lead
            << " s later for its time than the sound's median";
    }
    EXPECT_TRUE(task.End());
}

INSTANTIATE_TEST_SUITE_P(Sources, ResumedSoundTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.source) + "_" + info.param.protocol;
                         });

}  // namespace
