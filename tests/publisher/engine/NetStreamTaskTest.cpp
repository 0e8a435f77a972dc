// A network stream pulled from the gst-rtsp-server peer and published again over RTSP, pulled by
// ffmpeg, and its AAC sound announced in capitals published with it; a camera's HTTP transport
// stream published again over each protocol, through restarts of its clock, and over https only
// under a trusted certificate; finished and live HLS playlists played at their pace; the reports of
// a network task whose stream cannot be pulled, stalls or is lost.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "EngineTestKit.h"
#include "GstRtspPeerProcess.h"
#include "HlsMedia.h"
#include "HttpsCamera.h"
#include "MapChangingStream.h"
#include "RunCommand.h"
#include "ScriptedRtspServer.h"
#include "TestEnv.h"
#include "TestHttpServer.h"
#include "engine/CNetStream.h"
#include "engine/CThreadLocalFile.h"
#include "engine/CThreadNetStream.h"
#include "engine/TaskSupervisor.h"
#include "probe/PortConfig.h"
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

// How long a player keeps asking for a publish point that is not there yet.
constexpr auto kPlayerBound = std::chrono::seconds(30);

double Seconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

// An RTSP player of a network task's publish point, from its first picture until the point ends,
// asking again while the point has no picture yet: the presentation times (s) of its pictures in
// ffprobe's lines.
std::future<std::string> PlayToEnd(const std::string& streamName)
{
    const std::string command =
        "timeout 30 ffprobe -v error -rtsp_transport tcp -select_streams "
        "v:0 -show_entries packet=pts_time -of csv=p=0 '" +
        PullUrl(mediaprobe::RVH_PUBLISH_RTSP, 1, streamName) + "' 2>/dev/null";
    return std::async(std::launch::async, [command] {
        const auto started = std::chrono::steady_clock::now();
        std::string output;
        while (output.empty() && std::chrono::steady_clock::now() - started < kPlayerBound)
            output = testnet::RunCommand(command);
        return output;
    });
}

bool Ready(const std::future<std::string>& player)
{
    return player.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The presentation times in ffprobe's lines, in order of time.
std::vector<double> SortedTimes(const std::string& output)
{
    std::vector<double> times;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        char* end = nullptr;
        const double time = std::strtod(line.c_str(), &end);
        if (end != line.c_str())
            times.push_back(time);
    }
    std::sort(times.begin(), times.end());
    return times;
}

// Once `task` publishes, plays its RTSP point with ffprobe until the source ends and gives the
// presentation times the player saw, in order (none when any step failed).
std::vector<double> TimesPlayedToTheEnd(NetTask& task)
{
    if (!task.started || !task.events->WaitFor("state:0"))
        return {};
    auto player = PlayToEnd(task.name);
    if (!task.events->WaitFor("det:20") || !WaitUntil([&] { return Ready(player); }))
        return {};
    return SortedTimes(player.get());
}

// The longest step between two times in order, and the time it ends at.
std::pair<double, double> LongestGap(const std::vector<double>& times)
{
    std::pair<double, double> longest{0, 0};
    for (std::size_t i = 1; i < times.size(); ++i)
        if (times[i] - times[i - 1] > longest.first)
            longest = {times[i] - times[i - 1], times[i]};
    return longest;
}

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

// What a player finds in a publish point: "codec,rate,channels" of each stream, a line each.
std::string PulledStreams(int publishType, const std::string& streamName)
{
    const std::string options =
        publishType == mediaprobe::RVH_PUBLISH_RTSP ? "-rtsp_transport tcp " : "";
    const std::string command =
        "timeout 30 ffprobe -v error " + options +
        "-show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
        PullUrl(publishType, 1, streamName) + "' 2>/dev/null";
    auto output =
        std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
    WaitUntil([&] { return Ready(output); }, std::chrono::seconds(60));
    return output.get();
}

// A camera that announces its AAC sound as "MPEG4-GENERIC" in capitals, as gst-rtsp-server and many
// cameras do: the sound is recognised and published with the pictures, on RTSP and on RTMP.
TEST_F(NetStreamTaskTest, CameraSoundAnnouncedInCapitalsIsPublished)
{
    testpeer::GstRtspPeerProcess peer({"--seconds", "60", "--live", "1", "--audio", "aac"});
    ASSERT_GT(peer.Port(), 0);
    for (const int type : {mediaprobe::RVH_PUBLISH_RTSP, mediaprobe::RVH_PUBLISH_RTMP}) {
        NetTask task(peer.Url(), type);
        ASSERT_TRUE(task.started) << type;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << type << ": " << task.events->Text();
        EXPECT_EQ(task.events->Events().front(), "det:0") << type << ": " << task.events->Text();
        ASSERT_EQ(PullFrames(type, 1, task.name, 25).size(), 25U) << type;
        const std::string streams = PulledStreams(type, task.name);
        EXPECT_NE(streams.find("aac,16000,1"), std::string::npos) << type << ": " << streams;
        EXPECT_TRUE(task.End()) << type;
    }
}

// An HTTP source hands a media header naming its transport stream, never a description: each
// protocol publishes it, a player decodes it, and the camera's going in the middle of its stream
// is reported as the source lost, not as its end.
TEST_F(NetStreamTaskTest, HttpTransportStreamIsPublishedOnEveryProtocol)
{
    for (const int type : {mediaprobe::RVH_PUBLISH_RTSP, mediaprobe::RVH_PUBLISH_HLS,
                           mediaprobe::RVH_PUBLISH_RTMP}) {
        PacedTsServer camera(testenv::Fixture("publish/camera_12s.ts"), 12.0);
        NetTask task(camera.Url(), type);
        ASSERT_TRUE(task.started) << type;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << type << ": " << task.events->Text();
        // The camera sends no sound: nothing is left out.
        EXPECT_EQ(task.events->Events().front(), "det:0") << type;
        EXPECT_EQ(PullFrames(type, 1, task.name, 25).size(), 25U) << type;
        camera.Stop();
        ASSERT_TRUE(task.events->WaitFor("det:23")) << type << ": " << task.events->Text();
        EXPECT_FALSE(task.events->Has("det:20")) << type << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << type;
        EXPECT_FALSE(task.events->HasPublishFailure()) << type << ": " << task.events->Text();
    }
}

// The packets of each kind that a player reads from a network task's point until the point ends,
// asking again while it has had no sound and the source goes on. Players of RTSP and RTMP are
// ended as the point starts again with its sound; one of HLS would read on in the playlist of the
// point before, so it comes once the point names the sound.
struct KindCounts {
    int video = 0;
    int audio = 0;
};

KindCounts PlayedKindsToTheEnd(NetTask& task, int publishType)
{
    if (publishType == mediaprobe::RVH_PUBLISH_HLS)
        WaitUntil([&] {
            return task.events->Has("det:20") ||
                   PulledStreams(publishType, task.name).find("aac") != std::string::npos;
        });
    const std::string options =
        publishType == mediaprobe::RVH_PUBLISH_RTSP ? "-rtsp_transport tcp " : "";
    const std::string command = "timeout 60 ffprobe -v error " + options +
                                "-show_entries packet=codec_type -of csv=p=0 '" +
                                PullUrl(publishType, 1, task.name) + "' 2>/dev/null";
    KindCounts counts;
    const auto started = std::chrono::steady_clock::now();
    while (counts.audio == 0 && !task.events->Has("det:20") &&
           std::chrono::steady_clock::now() - started < std::chrono::seconds(90)) {
        auto player =
            std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
        WaitUntil([&] { return Ready(player); }, std::chrono::seconds(90));
        std::istringstream lines(player.get());
        counts = {};
        for (std::string line; std::getline(lines, line);) {
            counts.video += line.rfind("video", 0) == 0 ? 1 : 0;
            counts.audio += line.rfind("audio", 0) == 0 ? 1 : 0;
        }
    }
    return counts;
}

// A camera's HTTP transport stream whose AAC sound starts 2 s after its pictures and is named
// first by its second program map: each protocol publishes the pictures from the start and the
// sound from then on (its point starts again with both), and a player that comes after the map
// reads both to the camera's end (18 s of sound, 775 frames).
TEST_F(NetStreamTaskTest, SoundThatALaterProgramMapAnnouncesIsPublished)
{
    constexpr int kLeastSeconds = 6;
    for (const int type : {mediaprobe::RVH_PUBLISH_RTSP, mediaprobe::RVH_PUBLISH_HLS,
                           mediaprobe::RVH_PUBLISH_RTMP}) {
        PacedTsServer camera(testenv::Fixture("late_sound.ts"), 20.0);
        NetTask task(camera.Url(), type);
        ASSERT_TRUE(task.started) << type;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << type << ": " << task.events->Text();
        const KindCounts played = PlayedKindsToTheEnd(task, type);
        EXPECT_GE(played.video, kLeastSeconds * 25) << type << ": " << task.events->Text();
        EXPECT_GE(played.audio, kLeastSeconds * 44100 / 1024)
            << type << ": " << task.events->Text();
        ASSERT_TRUE(task.events->WaitFor("det:20")) << type << ": " << task.events->Text();
        EXPECT_FALSE(task.events->HasPublishFailure()) << type << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << type;
    }
}

// A live camera whose program map changes three times as it sends: pictures, then sound beside
// them, then its metadata as private data on a new PID. Published over HLS, the point goes on
// growing past the third map to the camera's end, and the task is told the source ended, never
// that it fell silent.
TEST_F(NetStreamTaskTest, CameraWhoseThirdMapAddsMetadataIsPublishedToItsEnd)
{
    const std::vector<testhttp::MapPart> parts = {{2, false, 0}, {2, true, 0}, {10, true, 1}};
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string stream = testhttp::MakeMapChangingStream(parts, folder.path().toStdString());
    ASSERT_FALSE(stream.empty());
    const std::string file = folder.filePath("camera.ts").toStdString();
    std::ofstream(file, std::ios::binary) << stream;
    PacedTsServer camera(file, testhttp::MapChangingSeconds(parts));
    NetTask task(camera.Url(), mediaprobe::RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    const std::string playlist = PullUrl(mediaprobe::RVH_PUBLISH_HLS, 1, task.name);
    // Each segment the live playlist listed at some time, with its length.
    std::map<std::string, double> listed;
    EXPECT_TRUE(WaitUntil([&] {
        std::istringstream lines(HttpBody(playlist));
        double length = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("#EXTINF:", 0) == 0)
                length = std::strtod(line.c_str() + 8, nullptr);
            else if (!line.empty() && line[0] != '#')
                listed[line] = length;
        }
        return task.events->Has("det:20") || task.events->Has("det:23") ||
               task.events->Has("det:24");
    })) << task.events->Text();
    double longest = 0;
    for (const auto& segment : listed)
        longest += segment.second;
    EXPECT_TRUE(task.events->Has("det:20")) << task.events->Text();
    EXPECT_FALSE(task.events->Has("det:24")) << task.events->Text();
    // The sound restarted the point 2 s in: its playlist listed the 10 s since, in two-second
    // segments, but for the last one still open.
    EXPECT_GE(longest, 8.0) << task.events->Text();
    EXPECT_TRUE(task.End());
}

// A camera whose sound encoder writes headers that claim seven channels over 60 frames of stereo:
// republished, its sound stays announced as the stereo it is, and a player decodes every frame
// without an error, on RTMP (which announces the sound's layout in the stream) and on RTSP.
TEST_F(NetStreamTaskTest, HeadersThatClaimAnotherLayoutThanTheirFramesAnnounceNoChange)
{
    for (const int type : {mediaprobe::RVH_PUBLISH_RTMP, mediaprobe::RVH_PUBLISH_RTSP}) {
        PacedTsServer camera(testenv::Fixture("sound_stereo_claims_seven.ts"), 10.0);
        NetTask task(camera.Url(), type);
        ASSERT_TRUE(task.started) << type;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << type << ": " << task.events->Text();
        const std::string options =
            type == mediaprobe::RVH_PUBLISH_RTSP ? "-rtsp_transport tcp " : "";
        // The player plays the sound until the source ends, a line for each frame it decoded and
        // one for each error; it asks again while the point has no sound yet.
        const std::string command = "timeout 60 ffmpeg -v error -nostdin " + options + "-i '" +
                                    PullUrl(type, 1, task.name) + "' -map 0:a -f framecrc - 2>&1";
        auto player = std::async(std::launch::async, [command] {
            const auto started = std::chrono::steady_clock::now();
            std::string output;
            while (output.find("\n0,") == std::string::npos &&
                   std::chrono::steady_clock::now() - started < kPlayerBound)
                output = testnet::RunCommand(command);
            return output;
        });
        ASSERT_TRUE(WaitUntil([&] { return Ready(player); }, std::chrono::seconds(120))) << type;
        const std::string played = player.get();
        std::size_t frames = 0;
        for (std::size_t at = played.find("\n0,"); at != std::string::npos;
             at = played.find("\n0,", at + 1))
            ++frames;
        // The source's frames from the player's start (at most two seconds late) to its end.
        EXPECT_GT(frames, 250U) << type;
        EXPECT_EQ(played.find("channel element"), std::string::npos) << type << ": " << played;
        EXPECT_EQ(played.find("Invalid data"), std::string::npos) << type << ": " << played;
        ASSERT_TRUE(task.events->WaitFor("det:20")) << type << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << type;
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
            EXPECT_EQ(task.events->Events().front(), "det:0") << c.what;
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

// A finished playlist pulled as a source comes all at once from the network: a player gets it at
// its own pace, and the task ends once its end has been played, saying the source ended.
TEST_F(NetStreamTaskTest, FinishedPlaylistPlaysAtItsOwnPaceToItsEnd)
{
    testhttp::TestHttpServer::Options options;
    options.files = testhttp::TestHttpServer::ReadFolder(testenv::Fixture("publish/live_hls"));
    testhttp::TestHttpServer server(options);
    const double length = PlaylistLength(options.files["/index.m3u8"]);
    ASSERT_GT(length, 6.0);

    const auto started = std::chrono::steady_clock::now();
    NetTask task(server.Url("/index.m3u8"), mediaprobe::RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    const auto playerStarted = std::chrono::steady_clock::now();
    auto player = PlayToEnd(task.name);
    ASSERT_TRUE(task.events->WaitFor("det:20")) << task.events->Text();
    const double ended = Seconds(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(WaitUntil([&] { return Ready(player); }));
    const double played = Seconds(std::chrono::steady_clock::now() - playerStarted);
    const double span = PlayedMediaSpan(player.get());

    EXPECT_GE(ended, length) << task.events->Text();
    EXPECT_GT(span, length / 2) << "played " << played << " s";
    EXPECT_LT(span, played + 1.0) << "played " << played << " s";
    EXPECT_EQ(task.events->Count("det:20"), 1) << task.events->Text();
    EXPECT_FALSE(task.events->Has("det:19") || task.events->HasPublishFailure())
        << task.events->Text();
    EXPECT_TRUE(task.End()) << task.events->Text();
}

// A camera's live HLS stream comes a whole segment at a time. Published again over RTSP, whose
// players time the media by the sender's reports, its pictures step evenly across the segments'
// boundaries, never by more than two pictures, and the stream plays to its end mark.
TEST_F(NetStreamTaskTest, LivePlaylistStepsEvenlyAcrossSegments)
{
    constexpr double kPicture = 0.040;
    const std::string folder = testenv::Fixture("publish/live_hls");
    GrowingPlaylist camera(folder, 3, 2);
    NetTask task(camera.Url(), mediaprobe::RVH_PUBLISH_RTSP);
    const std::vector<double> times = TimesPlayedToTheEnd(task);
    ASSERT_FALSE(times.empty()) << task.events->Text();
    // Over two of the boundaries at least.
    EXPECT_GT(times.back() - times.front(),
              PlaylistLength(testhttp::TestHttpServer::ReadFolder(folder)["/index.m3u8"]) - 3.0);
    const auto [longest, at] = LongestGap(times);
    EXPECT_LE(longest, 2 * kPicture + 0.005) << "at " << at << " s";
    EXPECT_FALSE(task.events->Has("det:19") || task.events->HasPublishFailure())
        << task.events->Text();
    EXPECT_TRUE(task.End()) << task.events->Text();
}

// The times (s) of each kind's frames that a player reads from the task's point, from its first
// picture until the source ends, each in order of time; `joined` is set once the player is in: it
// has its first picture (RTSP), or it starts as the point publishes (RTMP).
struct KindTimes {
    std::vector<double> video;
    std::vector<double> audio;
};

// Over RTSP, the packets' own RTP times (wraps counted), which sender reports do not move; over
// RTMP, the presentation times that ffprobe reads.
KindTimes KindTimesPlayedToTheEnd(NetTask& task, int publishType, std::atomic<bool>& joined)
{
    if (!task.started || !task.events->WaitFor("state:0"))
        return {};
    KindTimes times;
    if (publishType == mediaprobe::RVH_PUBLISH_RTSP) {
        pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
        std::string why;
        if (!PlayOverTcp(client, PullUrl(publishType, 1, task.name), &why))
            return {};
        constexpr double kRate[2] = {90000, 44100};
        std::optional<uint32_t> last[2];
        int64_t ticks[2] = {0, 0};
        for (;;) {
            const pellitonhost::InterleavedPacket packet = client.ReadPacket(5000);
            if (packet.channel < 0)
                break;
            if (packet.data.size() <= 12 || packet.channel % 2 != 0)
                continue;
            const int kind = packet.channel == 0 ? 0 : 1;
            joined = joined || kind == 0;
            const uint32_t timestamp = pellitonhost::RtpTimestamp(packet.data);
            // A picture's packets share its time.
            if (last[kind] && *last[kind] == timestamp && kind == 0)
                continue;
            ticks[kind] += last[kind] ? static_cast<int32_t>(timestamp - *last[kind]) : 0;
            last[kind] = timestamp;
            (kind == 0 ? times.video : times.audio).push_back(ticks[kind] / kRate[kind]);
        }
    } else {
        const std::string command =
            "timeout 30 ffprobe -v error -show_entries packet=codec_type,pts_time -of csv=p=0 '" +
            PullUrl(publishType, 1, task.name) + "' 2>/dev/null";
        joined = true;
        auto player = std::async(std::launch::async, [command] {
            const auto started = std::chrono::steady_clock::now();
            std::string output;
            while (output.empty() && std::chrono::steady_clock::now() - started < kPlayerBound)
                output = testnet::RunCommand(command);
            return output;
        });
        if (!task.events->WaitFor("det:20") || !WaitUntil([&] { return Ready(player); }))
            return {};
        std::istringstream lines(player.get());
        for (std::string line; std::getline(lines, line);) {
            const std::size_t comma = line.find(',');
            if (comma == std::string::npos || comma + 1 == line.size())
                continue;
            const double time = std::strtod(line.c_str() + comma + 1, nullptr);
            (line.rfind("video", 0) == 0 ? times.video : times.audio).push_back(time);
        }
    }
    std::sort(times.video.begin(), times.video.end());
    std::sort(times.audio.begin(), times.audio.end());
    return times;
}

// The shortest step between two times in order.
double ShortestGap(const std::vector<double>& times)
{
    double shortest = 1e9;
    for (std::size_t i = 1; i < times.size(); ++i)
        shortest = std::min(shortest, times[i] - times[i - 1]);
    return shortest;
}

// A camera's HTTP transport stream with AAC whose clock jumps: back to the start (an encoder
// that restarts), ahead after a restart past half the 33-bit wrap (14 hours) or back across it
// (20 hours), ahead over an hour's gap, its sound carried up to a third of a second apart from
// its pictures and running a little past them in each pass. Published again over `publishType`,
// its pictures go on one frame apart through every jump, neither leaping nor stepping back, and
// its sound neither overlaps itself nor leaves a hole longer than a picture, until the camera
// stops.
void ExpectJumpsPublishedAsOneFrame(int publishType)
{
    constexpr double kPicture = 0.040;
    constexpr double kPass = 4.0;  // the fixture's length
    const std::string pid = std::to_string(QCoreApplication::applicationPid());
    const std::string withSound = testing::TempDir() + "engine_av_" + pid + ".ts";
    testnet::RunCommand("ffmpeg -v error -nostdin -y -i '" +
                        testenv::Fixture("publish/av_video.ts") + "' -i '" +
                        testenv::Fixture("publish/av_sound_aac.mkv") +
                        "' -map 0:v -map 1:a -c copy -f mpegts '" + withSound + "'");
    const struct {
        const char* name;
        std::vector<double> passOffsets;  // s, added to each pass's stamps
    } cases[] = {
        {"starts over", {0, 0, 0, 0}},
        {"restarts after 14 hours", {14 * 3600, 0, kPass, 2 * kPass}},
        {"restarts after 20 hours", {20 * 3600, 0, kPass, 2 * kPass}},
        {"gaps of an hour", {0, 3600, 7200, 10800}},
    };
    for (const auto& c : cases) {
        const std::string looped = testing::TempDir() + "engine_jumps_" + pid + ".ts";
        std::size_t firstPassBytes = 0;
        {
            std::ofstream out(looped, std::ios::binary | std::ios::trunc);
            for (const double offset : c.passOffsets) {
                const std::string pass = testing::TempDir() + "engine_pass_" + pid + ".ts";
                testnet::RunCommand("ffmpeg -v error -nostdin -y -i '" + withSound +
                                    "' -c copy -output_ts_offset " + std::to_string(offset) +
                                    " -f mpegts '" + pass + "'");
                std::ifstream in(pass, std::ios::binary);
                out << in.rdbuf();
                std::remove(pass.c_str());
                if (firstPassBytes == 0)
                    firstPassBytes = static_cast<std::size_t>(out.tellp());
            }
        }
        const double seconds = kPass * static_cast<double>(c.passOffsets.size());
        // The camera runs its first pass over again until its player is in, so that a player
        // that a loaded machine keeps from joining for seconds still sees every jump; an RTMP
        // player, which starts as the point publishes, has one more pass to join.
        std::atomic<bool> joined{false};
        const int leadsToJoin = publishType == mediaprobe::RVH_PUBLISH_RTMP ? 2 : 1;
        int leadsSinceJoined = 0;
        PacedTsServer camera(looped, seconds, "/cam.ts", firstPassBytes,
                             [&] { return joined && ++leadsSinceJoined >= leadsToJoin; });
        NetTask task(camera.Url(), publishType);
        const KindTimes times = KindTimesPlayedToTheEnd(task, publishType, joined);
        std::remove(looped.c_str());
        ASSERT_FALSE(times.video.empty()) << c.name << ": " << task.events->Text();
        // The player joins a few seconds into the first pass and sees the three jumps after it.
        EXPECT_GT(times.video.back() - times.video.front(), seconds - kPass - 1.0) << c.name;
        // The jumps lie a pass before the end; the camera's last pictures, which a player may
        // lose as the camera stops, are not one of them.
        const std::vector<double> throughJumps(
            times.video.begin(),
            times.video.end() -
                std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(times.video.size()), 5));
        const auto [longest, at] = LongestGap(throughJumps);
        EXPECT_LE(longest, kPicture + 0.005) << c.name << ": at " << at << " s";
        EXPECT_GE(ShortestGap(times.video), kPicture - 0.005) << c.name;
        ASSERT_FALSE(times.audio.empty()) << c.name;
        const auto [soundHole, soundAt] = LongestGap(times.audio);
        EXPECT_LE(soundHole, 1024 / 44100.0 + kPicture) << c.name << ": at " << soundAt << " s";
        EXPECT_GE(ShortestGap(times.audio), 1024 / 44100.0 - 0.002) << c.name;
        EXPECT_FALSE(task.events->HasPublishFailure()) << c.name << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << c.name << ": " << task.events->Text();
    }
    std::remove(withSound.c_str());
}

TEST_F(NetStreamTaskTest, TransportStreamWhoseClockJumpsIsPublishedThroughEveryJump)
{
    ExpectJumpsPublishedAsOneFrame(mediaprobe::RVH_PUBLISH_RTSP);
}

TEST_F(NetStreamTaskTest, TransportStreamWhoseClockJumpsReachesRtmpAsOneFrame)
{
    ExpectJumpsPublishedAsOneFrame(mediaprobe::RVH_PUBLISH_RTMP);
}

// A camera's live playlist whose encoder restarts three times (a discontinuity, its clock back at
// the start): published again over RTSP, its pictures go on through every jump, never back and
// never more than a few pictures apart, until the playlist ends.
TEST_F(NetStreamTaskTest, LivePlaylistWithDiscontinuitiesIsPublishedThroughEveryJump)
{
    constexpr double kPicture = 0.040;
    constexpr int kPasses = 4;
    constexpr int kSegmentSeconds = 2;
    constexpr std::size_t kPerPass = 2;
    GrowingPlaylist camera(testenv::Fixture("publish/live_hls"), 2, kSegmentSeconds, kPasses,
                           kPerPass);
    NetTask task(camera.Url(), mediaprobe::RVH_PUBLISH_RTSP);
    const std::vector<double> times = TimesPlayedToTheEnd(task);
    ASSERT_FALSE(times.empty()) << task.events->Text();
    // The player joins within the first pass and sees the three jumps after it.
    const double passSeconds = kSegmentSeconds * kPerPass;
    EXPECT_GT(times.back() - times.front(), passSeconds * (kPasses - 1) - 1.0)
        << task.events->Text();
    const auto [longest, at] = LongestGap(times);
    EXPECT_LE(longest, 3 * kPicture + 0.005) << "at " << at << " s";
    EXPECT_FALSE(task.events->HasPublishFailure()) << task.events->Text();
    EXPECT_TRUE(task.End()) << task.events->Text();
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

// A camera lost while it publishes is told as lost, never as an end: one that hangs with its
// connection open (stopped, or its link cut), an HTTP camera that stops sending in the middle of
// its stream, or a live playlist that stops growing, after the 5 s of silence the player also
// allows (past the media a playlist gave ahead); one whose connection closes under it, at once.
TEST_F(NetStreamTaskTest, CameraLostWhilePublishingIsToldAsLost)
{
    using std::chrono::steady_clock;
    enum class Loss { Hangs, Killed, StopsSending, StopsGrowing };
    const struct {
        const char* what;
        Loss loss;
        const char* code;
    } cases[] = {
        {"RTSP camera that hangs", Loss::Hangs, "det:24"},
        {"RTSP camera that is killed", Loss::Killed, "det:23"},
        {"HTTP camera that stops sending", Loss::StopsSending, "det:24"},
        {"HLS camera whose playlist stops growing", Loss::StopsGrowing, "det:24"},
    };
    std::ifstream in(testenv::Fixture("publish/camera_12s.ts"), std::ios::binary);
    const std::string camera12s((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
    ASSERT_FALSE(camera12s.empty());
    for (const auto& c : cases) {
        std::optional<testpeer::GstRtspPeerProcess> peer;
        std::optional<testhttp::TestHttpServer> server;
        std::string url;
        if (c.loss == Loss::StopsSending) {
            // Paced as the camera sends it, and silent after its sixth second.
            testhttp::TestHttpServer::Options options;
            options.files["/cam.ts"] = camera12s;
            options.chunkPause = std::chrono::milliseconds(
                static_cast<int>(12000.0 * 1316.0 / static_cast<double>(camera12s.size())));
            options.cutBodyAt = camera12s.size() / 2;
            options.holdAtCut = true;
            server.emplace(options);
            url = server->Url("/cam.ts");
        } else if (c.loss == Loss::StopsGrowing) {
            testhttp::TestHttpServer::Options options;
            options.files = testhttp::HlsMedia::Get().files;
            options.files["/live.m3u8"] = testhttp::HlsMedia::Get().livePlaylist;
            server.emplace(options);
            url = server->Url("/live.m3u8");
        } else {
            peer.emplace(std::vector<std::string>{"--seconds", "600", "--live", "1"});
            ASSERT_GT(peer->Port(), 0) << c.what;
            url = peer->Url();
        }
        NetTask task(url, mediaprobe::RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started) << c.what;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << c.what << ": " << task.events->Text();
        ASSERT_FALSE(PullFrames(mediaprobe::RVH_PUBLISH_RTSP, 1, task.name, 1).empty()) << c.what;
        const auto lost = steady_clock::now();
        if (c.loss == Loss::Hangs)
            peer->Hang();
        if (c.loss == Loss::Killed)
            peer->Kill();
        ASSERT_TRUE(task.events->WaitFor(c.code)) << c.what << ": " << task.events->Text();
        const double toldAfter = Seconds(steady_clock::now() - lost);
        ASSERT_TRUE(task.events->WaitFor("state:1")) << c.what << ": " << task.events->Text();
        if (c.loss == Loss::Hangs) {
            EXPECT_GT(toldAfter, 4.5) << c.what << ": a live camera's stall is not a loss";
        }
        EXPECT_FALSE(task.events->Has("det:20")) << c.what << ": " << task.events->Text();
        EXPECT_TRUE(task.End()) << c.what;
    }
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
// answers, 25 for a camera that refuses the user name or password of the URL (RTSP and HTTP), 26
// for an HTTP source that answers with something that is no stream.
TEST_F(NetStreamTaskTest, StreamsThatCannotBePulledReportWhy)
{
    CNetStream::SetOpenTimeout(2000);
    SilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    testpeer::GstRtspPeerProcess camera(
        {"--seconds", "3", "--user", "admin", "--password", "pa55"});
    ASSERT_GT(camera.Port(), 0);
    testhttp::TestHttpServer::Options protectedOptions;
    protectedOptions.files["/cam.ts"] = "0";
    protectedOptions.basicAuth = "admin:pa55";
    testhttp::TestHttpServer protectedCamera(protectedOptions);
    testhttp::TestHttpServer::Options pageOptions;
    pageOptions.files["/cam"] = "<html><body>Camera settings</body></html>\n";
    testhttp::TestHttpServer webPage(pageOptions);
    const std::string wrongLogin = "admin:wrong@";
    struct Case {
        std::string url;
        std::string code;
    };
    const Case cases[] = {
        {"rtsp://127.0.0.1:1/none", "det:19"},
        {silent.Url("rtsp", "stalled"), "det:21"},
        // Only the stream client's own schemes are opened.
        {"file:///etc/hostname", "det:19"},
        {camera.Url("admin:wrong"), "det:25"},
        {protectedCamera.Url("/cam.ts").insert(std::string("http://").size(), wrongLogin),
         "det:25"},
        {webPage.Url("/cam"), "det:26"},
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

// A camera whose description announces stereo AAC while its frames turn mono (an encoder that went
// from two channels to one): over HLS each frame's header names the channel it holds, so a player
// that plays in two ears hears the mono part alike in both (named stereo, the decoder left the
// right ear to a stale frame, 11 dB below the left, or silent).
TEST_F(NetStreamTaskTest, MonoSoundAnnouncedAsStereoPlaysInBothEarsOverHls)
{
    testpeer::GstRtspPeerProcess camera(
        {"--file", testenv::Fixture("sound_stereo_then_mono.ts"), "--audio", "aac"});
    ASSERT_GT(camera.Port(), 0);
    NetTask task(camera.Url(), mediaprobe::RVH_PUBLISH_HLS);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // The stream's first pass from its first segment: 2 s of stereo, then 2 s of mono, whose
    // ears astats measures; read once the playlist lists the mono part's segment.
    const std::string url = PullUrl(mediaprobe::RVH_PUBLISH_HLS, 1, task.name);
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string playlist = HttpBody(url);
            std::size_t segments = 0;
            for (std::size_t at = playlist.find("#EXTINF"); at != std::string::npos;
                 at = playlist.find("#EXTINF", at + 1))
                ++segments;
            return segments >= 2;
        },
        std::chrono::seconds(60)))
        << HttpBody(url);
    const std::string command =
        "timeout 60 ffmpeg -nostdin -hide_banner -live_start_index 0 -i '" + url +
        "' -vn -af 'atrim=start=2.5:end=3.9,aformat=channel_layouts=stereo,"
        "astats=measure_perchannel=RMS_level:measure_overall=none' -f null - 2>&1 | "
        "grep 'RMS level dB' | tail -n 2 | cut -d: -f2";
    std::istringstream levels(testnet::RunCommand(command));
    double left = -1000;
    double right = -1000;
    levels >> left >> right;
    EXPECT_GT(right, -40.0) << "left " << left << " dB, right " << right << " dB";
    EXPECT_NEAR(left, right, 1.0) << "left " << left << " dB, right " << right << " dB";
    EXPECT_TRUE(task.End());
}

}  // namespace
