// Recordings whose clocks leap, converted and measured by their media: for each recording of the
// leap family (TS and PS, with and without B pictures, AAC, MP2 or no sound, steady and four leap
// patterns applied to every stamp and clock reference alike), copied to MP4 and re-encoded to TS
// or AVI, every output holds the 150 numbered pictures in order and none twice, as much sound as
// the source, each beep within 20 ms of its flash and the media's 6 s; the converter's file info
// and the playback layer tell the source's length as 6 s too.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ConvertKit.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "Trevox.h"
#include "WaitUntil.h"

namespace {

constexpr int kPictures = 150;
constexpr double kSeconds = 6.0;
constexpr double kPicture = 0.04;
constexpr double kMostBeepOffset = 0.020;
constexpr int kBands = 8;  // bars of the burned number, lowest bit first

struct Row {
    const char* container;  // "ts", "ps"
    const char* pattern;
    bool bPictures;
    const char* sound;  // "aac", "mp2", "none"
};

std::string SourceOf(const Row& row)
{
    return testenv::Fixture(std::string("leap/") + row.pattern + "_" +
                            (row.bPictures ? "b_" : "nob_") + row.sound + "." + row.container);
}

std::string NameOf(const Row& row)
{
    return std::string(row.container) + "_" + row.pattern + "_" + (row.bPictures ? "b" : "nob") +
           "_" + row.sound;
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << NameOf(row);
}

// Runs a shell command, its standard output into `out` and its errors into `err`.
void Run(const std::string& command, const std::string& out, const std::string& err)
{
    const std::string line = command + " >'" + out + "' 2>'" + err + "'";
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct Picture {
    int number = -1;
    double shown = 0.0;  // seconds, as presented
};

// The decoded pictures of `path` in the order they come out, each with the number burned into it.
std::vector<Picture> Pictures(const std::string& path, const std::string& work)
{
    const std::string bands = work + "/bands.gray";
    const std::string log = work + "/bands.log";
    Run("ffmpeg -hide_banner -nostdin -copyts -i '" + path +
            "' -map 0:v:0 -fps_mode passthrough -vf "
            "'crop=320:32:0:0,scale=8:1:flags=area,showinfo' -f rawvideo -pix_fmt gray -",
        bands, log);
    const std::string bytes = ReadAll(bands);
    std::stringstream lines(ReadAll(log));
    const std::regex time(R"(showinfo.*pts_time:\s*([-0-9.e]+))");
    std::vector<Picture> pictures;
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, time)) {
            Picture picture;
            picture.shown = std::atof(match[1].str().c_str());
            pictures.push_back(picture);
        }
    }
    const std::size_t read = std::min(pictures.size(), bytes.size() / kBands);
    pictures.resize(read);
    for (std::size_t i = 0; i < read; ++i) {
        int number = 0;
        for (int band = 0; band < kBands; ++band) {
            if (static_cast<uint8_t>(bytes[i * kBands + band]) > 128)
                number |= 1 << band;
        }
        pictures[i].number = number;
    }
    return pictures;
}

struct Sound {
    double seconds = 0.0;       // from the first picture to the sound's end
    std::vector<double> beeps;  // where each beep starts, as presented
};

Sound SoundOf(const std::string& path, const std::string& work)
{
    const std::string pcm = work + "/sound.pcm";
    const std::string log = work + "/sound.log";
    Run("ffmpeg -hide_banner -nostdin -copyts -i '" + path +
            "' -map 0:a:0 -af 'silencedetect=n=-30dB:d=0.1' -ac 1 -ar 48000 -f s16le -",
        pcm, log);
    // From the first picture on: a lead-in of silence before the pictures (an encoder's priming, a
    // container's start) holds none of the recording.
    const std::pair<double, double> starts = convertkit::StartTimes(path);
    Sound sound;
    sound.seconds = static_cast<double>(std::filesystem::file_size(pcm)) / 2 / 48000 +
                    starts.second - starts.first;
    std::stringstream lines(ReadAll(log));
    const std::regex end("silence_end: ([-0-9.e]+)");
    std::string line;
    std::smatch match;
    while (std::getline(lines, line)) {
        if (std::regex_search(line, match, end))
            sound.beeps.push_back(std::atof(match[1].str().c_str()));
    }
    return sound;
}

// What a row's figures are, for the table's report.
struct Figures {
    int pictures = 0;
    double soundSeconds = 0.0;
    double worstBeep = 0.0;  // seconds
    double length = 0.0;     // the pictures', seconds
    double container = 0.0;  // as the container tells it
};

// Checks every property of one output and returns its figures.
Figures CheckOutput(const std::string& output, const Sound& source, bool withSound,
                    const std::string& work)
{
    Figures figures;
    const std::vector<Picture> pictures = Pictures(output, work);
    figures.pictures = static_cast<int>(pictures.size());
    EXPECT_EQ(pictures.size(), static_cast<std::size_t>(kPictures)) << output;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        if (pictures[i].number != static_cast<int>(i)) {
            ADD_FAILURE() << output << ": picture " << i << " holds number " << pictures[i].number;
            break;
        }
    }
    // The pictures' length as shown, the last one lasting a picture; the container's own may add
    // its lead-in (an MP4 of B pictures starts its pictures two behind its sound).
    if (!pictures.empty())
        figures.length = pictures.back().shown - pictures.front().shown + kPicture;
    figures.container = convertkit::LengthSeconds(output);
    EXPECT_NEAR(figures.length, kSeconds, kPicture / 2) << output;
    EXPECT_NEAR(figures.container, kSeconds, 3 * kPicture) << output;
    if (!withSound)
        return figures;
    const Sound sound = SoundOf(output, work);
    figures.soundSeconds = sound.seconds;
    // A frame of the source's coding and one of the output's (an encoder's priming): MP2's 1152
    // samples at 48 kHz each, at most.
    EXPECT_NEAR(sound.seconds, source.seconds, 2 * 1152.0 / 48000) << output;
    // The first beep begins the sound, with no silence before it to tell where.
    for (const Picture& picture : pictures) {
        if (picture.number % 25 != 0 || picture.number == 0)
            continue;
        double nearest = std::numeric_limits<double>::infinity();
        for (const double beep : sound.beeps) {
            if (std::fabs(beep - picture.shown) < std::fabs(nearest))
                nearest = beep - picture.shown;
        }
        figures.worstBeep = std::max(figures.worstBeep, std::fabs(nearest));
        EXPECT_LE(std::fabs(nearest), kMostBeepOffset)
            << output << ": the flash of picture " << picture.number << " at " << picture.shown;
    }
    return figures;
}

// The playback layer's length of `path` once its index is read, seconds, and its pictures.
std::pair<uint32_t, uint32_t> LayerLength(const std::string& path)
{
    int32_t port = -1;
    Kntr4_GetPort(&port);
    if (port < 0)
        return {0, 0};
    std::pair<uint32_t, uint32_t> length{0, 0};
    if (Kntr4_SetStreamOpenMode(port, KNTR4_STREAM_FILE) == 1 &&
        Kntr4_OpenFile(port, path.c_str()) != 0) {
        // The index counts every picture once it has read the file.
        kinetra_test::WaitUntil([&] { return Kntr4_GetFileTotalFrames(port) == kPictures; },
                                std::chrono::seconds(60));
        length = {Kntr4_GetFileTime(port), Kntr4_GetFileTotalFrames(port)};
        Kntr4_CloseFile(port);
    }
    Kntr4_FreePort(port);
    return length;
}

class LeapFamily : public testing::TestWithParam<Row> {};

TEST_P(LeapFamily, KeepsEveryPictureAndSoundFrameInStepAtTheMediasLength)
{
    const Row& row = GetParam();
    const std::string source = SourceOf(row);
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    const auto work = std::filesystem::temp_directory_path() /
                      ("leap_" + NameOf(row) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    const bool withSound = std::string(row.sound) != "none";
    // The source's sound measured on its steady recording, whose stamps tell where it starts.
    Row steady = row;
    steady.pattern = "steady";
    const Sound sourceSound = withSound ? SoundOf(SourceOf(steady), work.string()) : Sound{};

    const convertkit::ReadBack info = convertkit::ReadWithLayer(source);
    ASSERT_EQ(info.result, 0);
    EXPECT_NEAR(info.info.llDurationMs / 1000.0, kSeconds, kPicture) << "file info";
    const std::pair<uint32_t, uint32_t> layer = LayerLength(source);
    EXPECT_EQ(layer.first, 6u) << "the playback layer's length";
    EXPECT_EQ(layer.second, static_cast<uint32_t>(kPictures)) << "the playback layer's pictures";

    const int32_t soundCode = std::string(row.sound) == "aac"   ? convertkit::codes::kAac
                              : std::string(row.sound) == "mp2" ? convertkit::codes::kMp2
                                                                : 0;
    // Copied as it is, MP2 sound into AAC as MP4 carries it; re-encoded, B pictures into TS with
    // the other sound codec, the rest into AVI with A-law.
    MEDIA_INFO copy = convertkit::Target(convertkit::codes::kMp4, convertkit::codes::kH264,
                                         withSound ? convertkit::codes::kAac : 0);
    const int32_t otherSound =
        soundCode == convertkit::codes::kAac ? convertkit::codes::kMp2 : convertkit::codes::kAac;
    MEDIA_INFO encode = row.bPictures
                            ? convertkit::Target(convertkit::codes::kTs, convertkit::codes::kH264,
                                                 withSound ? otherSound : 0)
                            : convertkit::Target(convertkit::codes::kAvi, convertkit::codes::kH264,
                                                 withSound ? convertkit::codes::kAlaw : 0);
    encode.dwVideoBitRate = 600;
    const std::string copied = (work / "copy.mp4").string();
    const std::string encoded = (work / (row.bPictures ? "encoded.ts" : "encoded.avi")).string();
    ASSERT_EQ(convertkit::Convert(source, copied, copy), 0);
    ASSERT_EQ(convertkit::Convert(source, encoded, encode), 0);
    const Figures copyFigures = CheckOutput(copied, sourceSound, withSound, work.string());
    const Figures encodeFigures = CheckOutput(encoded, sourceSound, withSound, work.string());

    for (const auto& [target, figures] :
         {std::pair{"mp4 copy", copyFigures}, std::pair{"re-encoded", encodeFigures}}) {
        std::printf(
            "FIGURES %-40s %-10s pictures %3d sound %.3f/%.3f s worst beep %4.1f ms "
            "length %.3f s (container %.3f s) file info %.3f s layer %u s %u pictures\n",
            NameOf(row).c_str(), target, figures.pictures, figures.soundSeconds,
            sourceSound.seconds, figures.worstBeep * 1000, figures.length, figures.container,
            info.info.llDurationMs / 1000.0, layer.first, layer.second);
    }
    if (!std::getenv("LEAP_KEEP"))
        std::filesystem::remove_all(work);
}

std::vector<Row> Family()
{
    std::vector<Row> rows;
    for (const char* container : {"ts", "ps"}) {
        for (const char* pattern :
             {"steady", "ahead_10s_every_picture", "back_5s_every_other_picture",
              "wrap_every_other_second", "ahead_1h_every_second"}) {
            for (const bool b : {true, false}) {
                for (const char* sound : {"aac", "mp2", "none"})
                    rows.push_back(Row{container, pattern, b, sound});
            }
        }
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Recordings, LeapFamily, testing::ValuesIn(Family()),
                         [](const testing::TestParamInfo<Row>& info) {
                             return NameOf(info.param);
                         });

}  // namespace
