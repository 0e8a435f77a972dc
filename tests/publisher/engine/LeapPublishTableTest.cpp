// Recordings whose clocks leap (TS and PS, H.264 with B pictures, AAC; PS with MP2; no sound where
// they leap by seconds), published as local files over HLS, RTSP and RTMP and played by ffmpeg: the
// players get the pictures at the pace of the media (1.00x, whatever the stamps do), nearly every
// picture decoded and in its order, read from the number each picture carries, and an HLS playlist
// keeps one target duration.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <future>
#include <iostream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestKit.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;
using mediaprobe::RVH_PUBLISH_HLS;
using mediaprobe::RVH_PUBLISH_RTMP;
using mediaprobe::RVH_PUBLISH_RTSP;

namespace {

using LocalTask = Task<CThreadLocalFile>;

constexpr int kPicturesInFile = 150;  // 6 s at 25 a second, numbered from 0
constexpr double kPicturesPerSecond = 25;
// How long the player reads: long enough for several HLS segments after its first ones.
constexpr int kReadSeconds = 16;
// The pace is measured from this long after the first picture to the last: a player's start
// (a live playlist's first segments come at once) is left out.
constexpr double kSettlingSeconds = 3;
// How far the pace measured by a player may lie from the media's on a loaded machine, where the
// player and the publisher share two cores: a file read unpaced goes tens of times too fast, one
// that stalls at its leaps a tenth of its pace.
constexpr double kPaceTolerance = 0.5;

struct LeapRow {
    const char* pattern;
    const char* container;
    const char* sound;
    const char* protocol;
    int publishType;
};

std::string NameOf(const LeapRow& row)
{
    // AAC, the sound of most rows, goes unnamed.
    const std::string sound = row.sound;
    return std::string(row.pattern) + "_" + row.container + (sound == "aac" ? "" : "_" + sound) +
           "_" + row.protocol;
}

void PrintTo(const LeapRow& row, std::ostream* out)
{
    *out << NameOf(row);
}

std::vector<LeapRow> Rows()
{
    std::vector<LeapRow> rows;
    for (const char* pattern : {"steady", "ahead_10s_every_picture", "back_5s_every_other_picture",
                                "wrap_every_other_second", "ahead_1h_every_second"})
        for (const auto& [container, sound] :
             {std::make_pair("ts", "aac"), std::make_pair("ps", "aac"),
              std::make_pair("ps", "mp2")})
            for (const auto& protocol :
                 {std::make_pair("hls", RVH_PUBLISH_HLS), std::make_pair("rtsp", RVH_PUBLISH_RTSP),
                  std::make_pair("rtmp", RVH_PUBLISH_RTMP)})
                rows.push_back({pattern, container, sound, protocol.first, protocol.second});
    // Recordings without sound whose clocks leap by seconds, less than a jump: their pictures
    // still come at their rate.
    for (const char* pattern : {"ahead_5s_every_picture", "ahead_3s_every_second"})
        for (const char* container : {"ts", "ps"})
            rows.push_back({pattern, container, "none", "hls", RVH_PUBLISH_HLS});
    return rows;
}

// A picture as the player decoded it: its number, when it came (s from the reading's start), and
// whether its number band was clean (a damaged picture's is not).
struct Shown {
    int number;
    double at;
    bool clean;
};

// The numbers of the pictures ffmpeg decodes from `url` over kReadSeconds, read from each
// picture's band (eight bars of 40 pixels along the top, lowest bit left), each with the time it
// came. Runs ffmpeg while the task's reports are processed.
std::vector<Shown> ReadPictures(const std::string& options, const std::string& url)
{
    const std::string command =
        "timeout -s INT " + std::to_string(kReadSeconds) + " ffmpeg -nostdin -v quiet " + options +
        " -i '" + url +
        "' -map 0:v:0 -fps_mode passthrough -vf crop=320:32:0:0,scale=8:1:flags=area "
        "-pix_fmt gray -f rawvideo - 2>/dev/null";
    auto reading = std::async(std::launch::async, [command] {
        std::vector<Shown> shown;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr)
            return shown;
        QElapsedTimer clock;
        clock.start();
        unsigned char bars[8];
        while (std::fread(bars, 1, sizeof bars, pipe) == sizeof bars) {
            Shown picture{0, static_cast<double>(clock.nsecsElapsed()) / 1e9, true};
            for (int bit = 0; bit < 8; ++bit) {
                picture.clean = picture.clean && (bars[bit] < 60 || bars[bit] > 190);
                picture.number |= bars[bit] > 125 ? 1 << bit : 0;
            }
            shown.push_back(picture);
        }
        pclose(pipe);
        return shown;
    });
    WaitUntil(
        [&] { return reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        std::chrono::seconds(kReadSeconds + 60));
    return reading.get();
}

// What the players' view of the published pictures measured.
struct Measured {
    double pace = 0;     // pictures a second over kPicturesPerSecond, after the settling
    double decoded = 0;  // of the pictures from the first shown to the last, those shown clean
    int shown = 0;
};

Measured Measure(const std::vector<Shown>& shown)
{
    Measured measured;
    measured.shown = static_cast<int>(shown.size());
    if (shown.size() < 2)
        return measured;
    // The file goes round: each picture is the next one, or some were lost between.
    int spanned = 0;
    int clean = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const int step =
            ((shown[i].number - shown[i - 1].number) % kPicturesInFile + kPicturesInFile) %
            kPicturesInFile;
        spanned += step == 0 ? 1 : step;
        clean += shown[i].clean && step == 1 ? 1 : 0;
    }
    measured.decoded = static_cast<double>(clean) / spanned;
    std::size_t from = 0;
    while (from + 1 < shown.size() && shown[from + 1].at < shown.front().at + kSettlingSeconds)
        ++from;
    const double seconds = shown.back().at - shown[from].at;
    if (seconds > 0)
        measured.pace = static_cast<double>(shown.size() - 1 - from) / seconds / kPicturesPerSecond;
    return measured;
}

// A live playlist as a player reloads it, every tenth of a second until `done`: the target
// durations it gave, and the pace at which its segments' media came (the media of the segments
// that appeared after the first, over the time from the first of them to the last).
struct PlaylistServed {
    std::set<int> targets;
    double pace = 0;
};

PlaylistServed ServePlaylist(const std::string& url, std::future<std::vector<Shown>>& done)
{
    PlaylistServed served;
    QElapsedTimer clock;
    clock.start();
    int nextNumber = -1;  // the first segment not yet seen
    double firstAt = -1;
    double lastAt = 0;
    double media = 0;  // of the segments that appeared after the first new one
    WaitUntil(
        [&] {
            std::istringstream lines(HttpBody(url));
            int number = -1;
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9;
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("#EXT-X-TARGETDURATION:", 0) == 0)
                    served.targets.insert(std::stoi(line.substr(22)));
                else if (line.rfind("#EXT-X-MEDIA-SEQUENCE:", 0) == 0)
                    number = std::stoi(line.substr(22));
                else if (line.rfind("#EXTINF:", 0) == 0 && number >= 0) {
                    if (nextNumber >= 0 && number >= nextNumber) {
                        if (firstAt < 0)
                            firstAt = now;
                        else
                            media += std::stod(line.substr(8));
                        lastAt = now;
                    }
                    if (number >= nextNumber)
                        nextNumber = number + 1;
                    ++number;
                }
            }
            if (nextNumber < 0 && number >= 0)
                nextNumber = number;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        },
        std::chrono::seconds(kReadSeconds + 60));
    if (lastAt > firstAt && firstAt >= 0)
        served.pace = media / (lastAt - firstAt);
    return served;
}

class LeapPublishTable : public ::testing::TestWithParam<LeapRow> {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

TEST_P(LeapPublishTable, PlayersGetEveryPictureAtTheMediasPace)
{
    const LeapRow& row = GetParam();
    const std::string file = testenv::Fixture(std::string("leap/") + row.pattern + "_b_" +
                                              row.sound + "." + row.container);
    LocalTask task(file, row.publishType);
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    const std::string url = PullUrl(row.publishType, 0, task.name);
    const bool hls = row.publishType == RVH_PUBLISH_HLS;
    const std::string options = row.publishType == RVH_PUBLISH_RTSP ? "-rtsp_transport tcp" : "";
    // The point plays once its first pictures went out (a playlist once it lists a segment).
    ASSERT_TRUE(WaitUntil(
        [&] {
            return hls ? HttpBody(url).find("#EXTINF") != std::string::npos
                       : !DecodeFrames(options, url, 1).crcs.empty();
        },
        std::chrono::seconds(60)));
    std::future<std::vector<Shown>> reading =
        std::async(std::launch::async, [&] { return ReadPictures(options, url); });
    PlaylistServed playlist;
    if (hls)
        playlist = ServePlaylist(url, reading);
    Measured measured = Measure(reading.get());
    // A player takes a live playlist's segments in bursts: the pace is the playlist's.
    if (hls)
        measured.pace = playlist.pace;
    std::cout << "[ figures  ] pace " << measured.pace << "x, " << measured.shown
              << " pictures shown, " << measured.decoded * 100 << " % decoded in order";
    for (const int target : playlist.targets)
        std::cout << ", TARGETDURATION " << target;
    std::cout << std::endl;
    EXPECT_GE(measured.shown, kPicturesPerSecond * (kReadSeconds - 2 * kSettlingSeconds - 2));
    EXPECT_NEAR(measured.pace, 1.0, kPaceTolerance);
    EXPECT_GE(measured.decoded, 0.95);
    if (hls) {
        EXPECT_EQ(playlist.targets.size(), 1u);
    }
    EXPECT_TRUE(task.End());
}

INSTANTIATE_TEST_SUITE_P(Family, LeapPublishTable, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<LeapRow>& info) {
                             return NameOf(info.param);
                         });

}  // namespace
