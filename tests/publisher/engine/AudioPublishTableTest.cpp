// Recordings with AAC, with G.711 and without sound, one with AAC whose second part is stamped an
// hour after its first (a recorder that stopped for an hour), and a camera with AAC pulled over
// RTSP, published over each protocol and played by ffmpeg and GStreamer across two passes of the
// file: both kinds keep growing times with no jump at the loop or the gap, the sound runs at the
// pictures' pace, the markers that the sources carry in both kinds at the same instants come out
// together, no decoder complains, and the HLS playlists list short segments whose pictures go on
// from one to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <optional>
#include <regex>
#include <sstream>

#include "EngineTestKit.h"
#include "GstRtspPeerProcess.h"
#include "MarkerPlayers.h"
#include "RtspTestClient.h"
#include "RunCommand.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "engine/CThreadNetStream.h"
#include "probe/PortConfig.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;
using mediaprobe::RVH_PUBLISH_HLS;
using mediaprobe::RVH_PUBLISH_RTMP;
using mediaprobe::RVH_PUBLISH_RTSP;

namespace {

using LocalTask = Task<CThreadLocalFile>;
using NetTask = Task<CThreadNetStream>;

// A picture every 40 ms, a sound frame every 23 ms (AAC) or 40 ms (G.711); a loaded machine may
// lose a picture to a dropped datagram. A loop that misplaces the next pass leaves a far longer
// gap.
constexpr double kLongestGap = 0.13;
// Sound that runs at another pace than the pictures lasts seconds longer or shorter over the
// play; the tolerance covers where each kind's first frame falls.
constexpr double kSpanTolerance = 0.6;
// What a viewer takes for one event lies within 40 ms.
constexpr double kInStep = 0.04;
// A camera's sound and pictures, timed by its sender reports, stay closer: what a viewer notices
// first.
constexpr double kCameraInStep = 0.02;
// A camera whose sender reports lie keeps its sound where a truthful one has it within this.
constexpr double kLyingReports = 0.2;
// A player joining may be out of step until it has the sender reports (each second over RTSP) or
// its first complete segment.
constexpr double kSettling = 1.5;
// A pulled camera's tracks are lined up by when their packets came until its first sender reports,
// which put the track ahead in its place at once; a player that reads the stream from its start
// (HLS) sees that time too. A camera sends its first report at a random instant, up to 3.1 s
// into its session (RFC 3550 6.3.5: half the 5 s least interval, times 0.5 to 1.5, over e - 3/2),
// which a loaded machine delays further; the tracks may be some 30 ms apart until then.
constexpr double kCameraSettling = 4.0;
// The publisher cuts two-second segments at key pictures; a segment or a target duration longer
// than a few of them holds a player that long.
constexpr double kLongestSegment = 6;
// A player with a short jitter buffer that times each kind by when its packets arrive lines the
// kinds up by the sender reports over several of them; it plays long enough for eight markers
// after that: some six seconds, eight on a loaded machine, where a stall of the machine may put
// two of them out of step.
constexpr double kLowLatencySettling = 8;
constexpr double kLowLatencyPlaySeconds = 17;
constexpr std::size_t kLowLatencyOutliers = 2;

// One segment a playlist listed: its number, whether a discontinuity came before it, and the
// first and last presentation times of its pictures (s).
struct ServedSegment {
    int number = 0;
    bool afterDiscontinuity = false;
    double first = 0;
    double last = 0;
};

// What the playlists said as a player reloads them: the longest segment (s), the largest target
// duration, and each segment listed, in order.
struct PlaylistsServed {
    int reloads = 0;
    double longestSegment = 0;
    int largestTarget = 0;
    std::vector<ServedSegment> segments;
};

// The presentation times of a segment's pictures, as ffprobe reads them from the server; none for
// a segment no longer served.
std::optional<ServedSegment> ProbeSegment(const std::string& url)
{
    ServedSegment segment;
    std::istringstream lines(
        testnet::RunCommand("timeout 30 ffprobe -v error -select_streams v -show_entries "
                            "packet=pts_time -of csv=p=0 '" +
                            url + "'"));
    bool any = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.empty())
            continue;
        const double time = std::stod(line);
        segment.first = any ? std::min(segment.first, time) : time;
        segment.last = any ? std::max(segment.last, time) : time;
        any = true;
    }
    if (!any)
        return std::nullopt;
    return segment;
}

// Reloads the playlist at `url` and reads each segment it newly lists.
void ReloadPlaylist(const std::string& url, PlaylistsServed& served)
{
    ++served.reloads;
    std::istringstream lines(HttpBody(url));
    int number = -1;
    bool discontinuity = false;
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find_last_not_of("\r") + 1);
        if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0) {
            number = std::stoi(line.substr(22));
        } else if (line.rfind("#EXTINF:", 0) == 0) {
            served.longestSegment = std::max(served.longestSegment, std::stod(line.substr(8)));
        } else if (line.rfind("#EXT-X-TARGETDURATION:", 0) == 0) {
            served.largestTarget = std::max(served.largestTarget, std::stoi(line.substr(22)));
        } else if (line == "#EXT-X-DISCONTINUITY") {
            discontinuity = true;
        } else if (!line.empty() && line[0] != '#' && number >= 0) {
            // A segment gone by the time it is read (a source that ended takes its segments
            // with it) tells nothing of its times.
            std::optional<ServedSegment> segment;
            if (served.segments.empty() || served.segments.back().number < number)
                segment = ProbeSegment(url.substr(0, url.rfind('/') + 1) + line);
            if (segment) {
                segment->number = number;
                segment->afterDiscontinuity = discontinuity;
                served.segments.push_back(*segment);
            }
            ++number;
            discontinuity = false;
        }
    }
}

// A segment that follows the one before it without a discontinuity goes on from the picture after
// that one's last: a player reads its times as they come (a leap holds it, and it holds later
// segments as long).
void ExpectSegmentsRunOn(const PlaylistsServed& served, const std::string& what)
{
    constexpr double kPictureStep = 0.04;
    int checked = 0;
    for (std::size_t i = 1; i < served.segments.size(); ++i) {
        const ServedSegment& before = served.segments[i - 1];
        const ServedSegment& segment = served.segments[i];
        if (segment.number != before.number + 1 || segment.afterDiscontinuity)
            continue;
        ++checked;
        EXPECT_NEAR(segment.first - before.last, kPictureStep, 2 * kPictureStep)
            << what << ": segment " << segment.number << " from " << segment.first
            << " s after one ending at " << before.last << " s";
    }
    // Nine seconds of play span four segments or more.
    EXPECT_GE(checked, 3) << what << ": " << served.reloads << " reloads";
}

// What faad made of the AAC that `source` (a pipeline's start, up to the sound's access units)
// gives, decoding by the configuration alone that the units came with (FLV's sequence header, the
// session description's "config"): that configuration, and how many frames it decoded, of how
// many samples.
struct RawAac {
    std::string config;  // in hexadecimal
    int frames = 0;
    int framesOf1024 = 0;
    std::string errors;
};

RawAac DecodeRawAac(const std::string& source)
{
    constexpr int kEnough = 100;  // some 2 s of 44.1 kHz sound
    // The configuration and the channels as the caps events name them, read from the identities
    // around faad, which report each event they pass: in about one run of eight GStreamer reports
    // no caps for any pad behind a pad that its RTSP source added as the stream started (the
    // depayloader's, faad's), though the sound decodes by them.
    const std::regex config(R"(GstIdentity:c: last-message = event.*GstEventCaps)"
                            R"(.*codec_data\\=\\\(buffer\\\)([0-9a-f]+))");
    // faad gives mono as two channels (it cannot tell whether parametric stereo follows).
    const std::regex channels(R"(GstIdentity:a: last-message = event.*GstEventCaps)"
                              R"(.*audio/x-raw.*channels\\=\\\(int\\\)(\d+))");
    const std::regex frame(R"(GstIdentity:a: last-message = chain.*\((\d+) bytes)");
    RawAac aac;
    int bytesPerSample = 0;
    NewLines lines;
    bool interrupted = false;  // complaints of its own stopping are not the stream's
    const auto take = [&](const std::string& text) {
        lines.Read(text, [&](const std::string& line) {
            std::smatch match;
            if (std::regex_search(line, match, frame)) {
                ++aac.frames;
                aac.framesOf1024 += std::stoi(match[1]) == 1024 * bytesPerSample ? 1 : 0;
            } else if (std::regex_search(line, match, config)) {
                aac.config = match[1];
            } else if (std::regex_search(line, match, channels)) {
                bytesPerSample = 2 * std::stoi(match[1]);  // S16 from faad
            } else if ((line.find("ERROR") != std::string::npos ||
                        line.find("WARNING") != std::string::npos) &&
                       !interrupted) {
                aac.errors += line + "\n";
            }
        });
        interrupted = aac.frames >= kEnough || !aac.errors.empty();
        return interrupted;
    };
    take(testnet::RunCommandUntil(
        "timeout -k 10 -s INT " + std::to_string(kGstreamerBound) + " gst-launch-1.0 -v " + source +
            " ! identity name=c silent=false ! faad ! identity name=a silent=false ! fakesink 2>&1",
        take));
    return aac;
}

// The sound's access units as ffmpeg takes them from the stream in 3 s, unchanged (GStreamer's
// depayloader drops an ADTS header that it finds in front of a unit): how many, and how many of
// them begin with the ADTS sync word, which a raw unit never does.
struct AacUnits {
    int units = 0;
    int withAdts = 0;
};

AacUnits ReadAacUnits(const std::string& options, const std::string& url)
{
    const std::string text = testnet::RunCommand(
        "timeout 60 ffprobe -v error " + options +
        " -select_streams a -read_intervals %+3 -show_packets -show_data '" + url + "'");
    AacUnits read;
    std::istringstream lines(text);
    // Each packet's data begins on a line of its own: "00000000: fff1 5080 ...".
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("00000000: ", 0) != 0)
            continue;
        ++read.units;
        read.withAdts += line.compare(10, 3, "fff") == 0 ? 1 : 0;
    }
    return read;
}

// The longest gap between frames that follow `from`.
double LongestGap(std::vector<double> times, double from)
{
    std::sort(times.begin(), times.end());
    double longest = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        if (times[i - 1] >= from)
            longest = std::max(longest, times[i] - times[i - 1]);
    }
    return longest;
}

double Span(const std::vector<double>& times)
{
    const auto [low, high] = std::minmax_element(times.begin(), times.end());
    return times.empty() ? 0 : *high - *low;
}

// What ffmpeg must see: pictures throughout, sound exactly when the protocol carries it, no jump
// in either once the player settled (`settling` s after its first picture: a pulled camera's
// first sender reports leave one gap in the track that came ahead), sound that lasts as long as
// the pictures, no complaint.
void ExpectPlayed(const Played& played, bool sound, double settling, const std::string& what)
{
    EXPECT_GE(played.video.size(), 100U) << what;
    const double settled =
        played.video.empty()
            ? 0
            : *std::min_element(played.video.begin(), played.video.end()) + settling;
    EXPECT_LE(LongestGap(played.video, settled), kLongestGap) << what;
    EXPECT_EQ(!played.audio.empty(), sound) << what << ": " << played.audio.size();
    if (sound && !played.audio.empty()) {
        EXPECT_LE(LongestGap(played.audio, settled), kLongestGap) << what;
        EXPECT_NEAR(Span(played.audio), Span(played.video), kSpanTolerance) << what;
    }
    EXPECT_EQ(played.errors, "") << what;
}

// Each marker in the pictures once the player settled (`settling` s after its first picture), and
// before its sound ends, has its start in the sound within `inStep`; the offsets are shown.
// `seconds`: how long the player played; `outliers`: how many markers may lie further apart (a
// loaded machine's stall, which a short jitter buffer does not hide, shifts a marker or two).
void ExpectInStep(const Played& played, double inStep, double settling, const std::string& what,
                  double seconds = kMarkerPlaySeconds, std::size_t outliers = 0)
{
    // A marker a second; the first may be missed while the player joins.
    EXPECT_GE(played.videoMarks.size(), static_cast<std::size_t>(seconds) - 2) << what;
    if (played.video.empty() || played.audio.empty())
        return;
    const double settled = *std::min_element(played.video.begin(), played.video.end()) + settling;
    const double soundEnd = *std::max_element(played.audio.begin(), played.audio.end());
    std::ostringstream offsets;
    std::vector<double> distances;
    for (const double picture : played.videoMarks) {
        if (picture < settled || picture > soundEnd - inStep)
            continue;
        double offset = 1;  // none near: a second apart
        for (const double sound : played.audioMarks) {
            if (std::fabs(sound - picture) < std::fabs(offset))
                offset = sound - picture;
        }
        offsets << " " << offset;
        distances.push_back(std::fabs(offset));
    }
    // A marker each second after the settling, the last perhaps cut off.
    EXPECT_GE(distances.size(), static_cast<std::size_t>(seconds - settling) - 1) << what;
    std::sort(distances.begin(), distances.end());
    const double worst =
        distances.size() > outliers ? distances[distances.size() - 1 - outliers] : 0;
    EXPECT_LE(worst, inStep) << what << ": sound after pictures, s:" << offsets.str();
}

// What GStreamer must do: decode pictures and, where carried, sound, without an error. (Its buffer
// times over RTSP and RTMP run without gaps on an idle machine, but not on a loaded one.)
void ExpectDecoded(const Played& played, bool sound, const std::string& what)
{
    EXPECT_GE(played.video.size(), 25U) << what;
    if (sound) {
        EXPECT_GE(played.audio.size(), 25U) << what;
    }
    EXPECT_EQ(played.errors, "") << what;
}

struct Recording {
    const char* file;
    // Served by the RTSP peer as a camera's stream and pulled, rather than published as a file.
    bool camera;
    bool sound;
    // HLS carries AAC only: G.711 goes out as pictures alone.
    bool soundOverHls;
    // The AAC's AudioSpecificConfig, in hexadecimal: the recording's is AAC-LC, 44.1 kHz, one
    // channel, the camera's AAC-LC, 16 kHz, one channel.
    const char* aacConfig;
    // Access units ffmpeg reads in 3 s: 129 at 44.1 kHz, 46 at 16 kHz.
    int unitsIn3s;
};

// The recording's name, so that each case's entry keeps its name from one build to the next.
void PrintTo(const Recording& recording, std::ostream* out)
{
    *out << recording.file;
}

class AudioPublishTableTest : public ::testing::TestWithParam<Recording> {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

struct Protocol {
    const char* name;
    int type;
    const char* ffmpegOptions;
    // GStreamer picks RTSP over TCP by its scheme.
    const char* gstScheme;
};

// Publishes `source` (a file, or a camera's URL) as a task of ThreadType over `protocol`, and plays
// it with both players.
template <typename ThreadType>
void PlayPublished(const Recording& recording, const std::string& source, const Protocol& protocol)
{
    const std::string what = std::string(recording.file) + " over " + protocol.name;
    const bool sound = protocol.type == RVH_PUBLISH_HLS ? recording.soundOverHls : recording.sound;
    const double inStep = recording.camera ? kCameraInStep : kInStep;
    const double settling = recording.camera ? kCameraSettling : kSettling;
    // A file's frames run without a gap from the first.
    const double gapsFrom = recording.camera ? kCameraSettling : 0;
    Task<ThreadType> task(source, protocol.type);
    ASSERT_TRUE(task.started) << what;
    ASSERT_TRUE(task.events->WaitFor("state:0")) << what << ": " << task.events->Text();
    const std::string url = PullUrl(protocol.type, 0, task.name);
    ASSERT_TRUE(WaitPlayable(protocol.type, protocol.ffmpegOptions, url)) << what;
    const std::string uri = protocol.gstScheme + url.substr(url.find(':'));
    // Both players at once: the test stays short.
    auto byFfmpeg =
        std::async(std::launch::async, [&] { return PlayWithFfmpeg(protocol.ffmpegOptions, url); });
    auto byGstreamer = std::async(std::launch::async,
                                  [&] { return PlayWithGstreamer(GstreamerSource(uri), sound); });
    if (protocol.type == RVH_PUBLISH_HLS) {
        // The playlist as the players reload it, until both are done.
        PlaylistsServed served;
        auto reload = std::chrono::steady_clock::now();
        WaitUntil(
            [&] {
                if (std::chrono::steady_clock::now() >= reload) {
                    ReloadPlaylist(url, served);
                    reload = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                }
                return Ready(byFfmpeg) && Ready(byGstreamer);
            },
            std::chrono::seconds(2 * kGstreamerBound));
        EXPECT_LE(served.longestSegment, kLongestSegment) << what;
        EXPECT_LE(served.largestTarget, kLongestSegment) << what;
        ExpectSegmentsRunOn(served, what);
    }
    const Played byFfmpegPlayed = Await(byFfmpeg);
    ExpectPlayed(byFfmpegPlayed, sound, gapsFrom, what + " (ffmpeg)");
    if (sound)
        ExpectInStep(byFfmpegPlayed, inStep, settling, what + " (ffmpeg)");
    const Played byGstreamerPlayed = Await(byGstreamer);
    ExpectDecoded(byGstreamerPlayed, sound, what + " (GStreamer)");
    // Over RTSP GStreamer lines the kinds up by the sender reports. (Over TCP its G.711
    // moves some 30 ms ahead of the pictures in its first ten seconds, then holds, while the
    // packets keep their pace: its own estimate of when they arrive settles.)
    if (sound)
        ExpectInStep(byGstreamerPlayed, inStep, settling, what + " (GStreamer)");
    // AAC is the sound that HLS carries too.
    const std::string faadSource =
        protocol.type == RVH_PUBLISH_RTMP
            ? "rtmpsrc location='" + url +
                  " live=1' ! flvdemux name=f f.video ! queue ! fakesink f.audio ! queue"
            : "rtspsrc location='" + uri +
                  "' name=s s. ! rtph264depay ! fakesink s. ! rtpmp4gdepay";
    if (sound && protocol.type != RVH_PUBLISH_HLS && recording.soundOverHls) {
        auto units = std::async(std::launch::async,
                                [&] { return ReadAacUnits(protocol.ffmpegOptions, url); });
        const RawAac aac = DecodeRawAac(faadSource);
        EXPECT_EQ(aac.config, recording.aacConfig) << what << " (configuration)";
        EXPECT_GE(aac.frames, 100) << what << " (faad)";
        EXPECT_EQ(aac.framesOf1024, aac.frames) << what << " (faad)";
        EXPECT_EQ("", aac.errors) << what << " (faad)";
        const AacUnits raw = Await(units);
        EXPECT_GE(raw.units, recording.unitsIn3s * 4 / 5) << what << " (access units)";
        EXPECT_EQ(raw.withAdts, 0) << what << " (access units)";
    }
    EXPECT_TRUE(task.End()) << what;
}

TEST_P(AudioPublishTableTest, EveryProtocolPlaysAcrossTheLoop)
{
    const Protocol protocols[] = {
        {"RTSP/UDP", RVH_PUBLISH_RTSP, "-rtsp_transport udp", "rtsp"},
        {"RTSP/TCP", RVH_PUBLISH_RTSP, "-rtsp_transport tcp", "rtspt"},
        {"RTMP", RVH_PUBLISH_RTMP, "", "rtmp"},
        {"HLS", RVH_PUBLISH_HLS, "", "http"},
    };
    const Recording& recording = GetParam();
    for (const Protocol& protocol : protocols) {
        if (!recording.camera) {
            PlayPublished<CThreadLocalFile>(recording, testenv::Fixture(recording.file), protocol);
            continue;
        }
        // Each task pulls the camera's stream from its start.
        testpeer::GstRtspPeerProcess camera(
            {"--file", testenv::Fixture(recording.file), "--audio", "aac"});
        ASSERT_GT(camera.Port(), 0) << protocol.name;
        PlayPublished<CThreadNetStream>(recording, camera.Url(), protocol);
    }
}

// A camera whose sender reports lie (the pictures' wall clock or the sound's 1000 s ahead, a
// random wall clock in every report), pulled over RTSP and published over HLS: its sound stays
// with its pictures as a truthful camera's does, the reports ignored.
TEST_F(AudioPublishTableTest, CamerasLyingReportsKeepItsSoundWithItsPictures)
{
    for (const char* clock : {"video-ahead", "sound-ahead", "random"}) {
        testpeer::GstRtspPeerProcess camera({"--file",
                                             testenv::Fixture("publish/camera_av_aac.mkv"),
                                             "--audio", "aac", "--report-clock", clock});
        ASSERT_GT(camera.Port(), 0) << clock;
        NetTask task(camera.Url(), RVH_PUBLISH_HLS);
        ASSERT_TRUE(task.started) << clock;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << clock << ": " << task.events->Text();
        const std::string url = PullUrl(RVH_PUBLISH_HLS, 0, task.name);
        ASSERT_TRUE(WaitUntil([&] { return HttpBody(url).find("#EXTINF") != std::string::npos; },
                              std::chrono::seconds(60)))
            << clock;
        const Played played = PlayWithFfmpeg("", url);
        ExpectInStep(played, kCameraInStep + kLyingReports, kCameraSettling, clock);
        EXPECT_TRUE(task.End()) << clock;
    }
}

// What a player that times each kind by when its packets arrive (GStreamer over RTP) sees over
// RTSP: no sound reaches it earlier for its time than the key pictures do. The AAC recording
// stores its sound ahead of the pictures of its time, as files may: several frames in a PES
// packet ahead of the picture that follows the first.
TEST_F(AudioPublishTableTest, SoundArrivesNoEarlierForItsTimeThanThePictures)
{
    LocalTask task(testenv::Fixture("publish_av_aac.rec"), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    const std::string url = PullUrl(RVH_PUBLISH_RTSP, 0, task.name);
    constexpr double kSoundRate = 44100;
    pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
    std::string why;
    ASSERT_TRUE(PlayOverTcp(client, url, &why)) << why;
    // How early each packet came for its time (s, up to one offset common to both kinds, which
    // count their RTP time from one origin), the most of each: the key pictures' and the sound's.
    double keyLead = -1e9;
    double soundLead = -1e9;
    uint32_t keyTimestamp = 0;
    bool keySeen = false;
    int sounds = 0;
    const auto start = std::chrono::steady_clock::now();
    // Three seconds of sound (AAC frames of 1024 samples): three key pictures.
    while (sounds < 130) {
        const pellitonhost::InterleavedPacket packet = client.ReadPacket(5000);
        ASSERT_GE(packet.channel, 0) << sounds;
        if (packet.data.size() <= 13 || packet.channel % 2 != 0)
            continue;
        const double arrived =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const uint32_t timestamp = pellitonhost::RtpTimestamp(packet.data);
        if (packet.channel == 2) {
            ++sounds;
            soundLead = std::max(soundLead, timestamp / kSoundRate - arrived);
            continue;
        }
        // An IDR slice, alone or as the first fragment, or the parameter sets ahead of one.
        const int type = packet.data[12] & 0x1F;
        const int fragmented = type == 28 ? packet.data[13] & 0x1F : 0;
        if (type == 5 || type == 7 || fragmented == 5) {
            keyTimestamp = timestamp;
            keySeen = true;
        }
        if (keySeen && timestamp == keyTimestamp)
            keyLead = std::max(keyLead, timestamp / 90000.0 - arrived);
    }
    EXPECT_TRUE(keySeen);
    // How much earlier than the key pictures the sound came for its time (a scheduler's
    // hiccup delays a packet, it never brings one forward).
    EXPECT_LE(soundLead - keyLead, 0.02) << "sound ahead of the key pictures, s";
    EXPECT_TRUE(task.End());
}

// A transport stream as ffmpeg muxes it gathers up to a third of a second of sound in one PES
// packet, which follows the pictures of its end. A player with a short jitter buffer that lines
// the kinds up by the sender reports (GStreamer with 200 ms) needs each sound packet to come as
// early for its time as the others: one that comes later than the reports place it is late for
// its buffer, and the player drifts. The sound keeps one distance from its time, as the pictures
// that pace it do.
TEST_F(AudioPublishTableTest, GroupedSoundArrivesAtOneDistanceFromItsTime)
{
    LocalTask task(testenv::Fixture("publish/av_aac_grouped.ts"), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    constexpr double kSoundRate = 48000;
    pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
    std::string why;
    ASSERT_TRUE(PlayOverTcp(client, PullUrl(RVH_PUBLISH_RTSP, 0, task.name), &why)) << why;
    // How early each sound packet came for its time (s, up to an offset common to all).
    std::vector<double> leads;
    const auto start = std::chrono::steady_clock::now();
    // Four seconds of sound, AAC frames of 1024 samples: a dozen PES packets.
    while (leads.size() < 190) {
        const pellitonhost::InterleavedPacket packet = client.ReadPacket(5000);
        ASSERT_GE(packet.channel, 0) << leads.size();
        if (packet.channel != 2 || packet.data.size() <= 12)
            continue;
        const double arrived =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        leads.push_back(pellitonhost::RtpTimestamp(packet.data) / kSoundRate - arrived);
    }
    // A scheduler's hiccup delays a packet now and then: the tenth that came latest for its time
    // and the tenth that came earliest are left out.
    std::sort(leads.begin(), leads.end());
    EXPECT_LE(leads[leads.size() * 9 / 10] - leads[leads.size() / 10], 0.06)
        << "spread of the sound's lead, s";
    EXPECT_TRUE(task.End());
}

// GStreamer as a low-latency player plays it: a 200 ms jitter buffer that times each kind by when
// its packets arrive and lines the kinds up by the sender reports. Once the player has settled on
// the reports, each marker's sound plays with its picture.
TEST_F(AudioPublishTableTest, LowLatencyPlayerKeepsGroupedSoundWithThePictures)
{
    LocalTask task(testenv::Fixture("publish/av_aac_grouped.ts"), RVH_PUBLISH_RTSP);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    const std::string url = PullUrl(RVH_PUBLISH_RTSP, 0, task.name);
    pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
    // The point answers once its first pictures went out.
    ASSERT_TRUE(WaitUntil([&] { return client.Request("DESCRIBE", url).status == 200; }));
    auto byGstreamer = std::async(std::launch::async, [&] {
        return PlayWithGstreamer(
            "uridecodebin buffer-size=32768 uri='" + url + "' source::latency=200 name=d", true,
            kLowLatencyPlaySeconds);
    });
    const Played played = Await(byGstreamer);
    ExpectDecoded(played, true, "200 ms jitter buffer");
    ExpectInStep(played, kInStep, kLowLatencySettling, "200 ms jitter buffer",
                 kLowLatencyPlaySeconds, kLowLatencyOutliers);
    EXPECT_TRUE(task.End());
}

// The players' sound markers are read at the times of the buffers that carry them: a sound whose
// times jump 100 ms after its first frame still has each marker's start with its picture.
TEST_F(AudioPublishTableTest, SoundMarkersAreReadAtTheirBuffersTimes)
{
    const std::string file = testenv::Fixture("publish/av_sound_jump.mkv");
    const Played played =
        PlayWithGstreamer("uridecodebin uri='file://" + file + "' name=d", true, 5);
    ExpectDecoded(played, true, file);
    ExpectInStep(played, kInStep, 0, file, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Sounds, AudioPublishTableTest,
    ::testing::Values(Recording{"publish_av_aac.rec", false, true, true, "1208", 129},
                      Recording{"publish_av_alaw.rec", false, true, false, "", 0},
                      Recording{"publish_av_none.rec", false, false, false, "", 0},
                      Recording{"publish_av_aac_gap.rec", false, true, true, "1208", 129},
                      Recording{"publish/camera_av_aac.mkv", true, true, true, "1408", 46}),
    [](const ::testing::TestParamInfo<Recording>& info) {
        // "publish_av_aac.rec": "aac".
        const std::string file = info.param.file;
        return info.param.camera ? std::string("camera_aac") : file.substr(11, file.size() - 15);
    });

}  // namespace
