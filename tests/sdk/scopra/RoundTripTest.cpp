// Every program stream, transport stream and block stream ("TOV") output of the converter is
// taken back as a source: the analyser accepts it, and it converts to MP4 with every picture. A
// program stream is analysed without probing its packets over and over, and its sound starts
// with its pictures, as in the clip, and never before them: a stamp before the start wraps round
// in its 33 bits.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertKit.h"
#include "LibavLogCapture.h"
#include "Scopra.h"

namespace {

constexpr int64_t kClipFrames = 75;
constexpr double kStampTolerance = 0.001;
constexpr double kStartSpread = 0.05;  // seconds; a sound frame
// The analysis opens the file twice (description, decoding); a program stream's map names every
// codec, so each open probes a stream's packets at most once. Probing MJPEG packet by packet, which
// no format ever claims, would buffer and probe the file up to the demuxer's limits.
constexpr int kOpensPerAnalysis = 2;
constexpr const char* kProbeRound = "probing stream";
constexpr int32_t kPs = 2;
constexpr int32_t kMp4 = 5;
constexpr int32_t kH264 = 0x100;
constexpr int32_t kMjpeg = 4;

struct Cell {
    const char* container;
    int32_t sysFormat;
    const char* extension;
    bool mjpeg;
    const char* audioName;
    int32_t audioCode;
};

std::vector<Cell> OwnCells()
{
    const std::pair<const char*, int32_t> audio[] = {
        {"MP2", 0x2000},  {"AAC", 0x2001},  {"G711A", 0x7111}, {"G711U", 0x7110},
        {"G722", 0x7221}, {"G726", 0x7262}, {"PCM", 0x7001},   {"NONE", 0}};
    std::vector<Cell> cells;
    for (const auto& [name, format, extension] :
         {std::tuple{"PS", kPs, ".ps"}, std::tuple{"TS", 3, ".ts"}}) {
        for (const bool mjpeg : {false, true}) {
            for (const auto& [audioName, code] : audio) {
                cells.push_back({name, format, extension, mjpeg, audioName, code});
            }
        }
    }
    for (const bool mjpeg : {false, true}) {
        for (const auto& [audioName, code] : {audio[2], audio[3], audio[4], audio[7]}) {
            cells.push_back({"TOV", 1, ".mp4", mjpeg, audioName, code});
        }
    }
    return cells;
}

std::string CellName(const testing::TestParamInfo<Cell>& info)
{
    const Cell& c = info.param;
    return std::string(c.container) + "_" + (c.mjpeg ? "MJPEG" : "H264") + "_" + c.audioName;
}

// How often the demuxer probed a stream's packets for their codec.
int ProbeRounds(const std::string& log)
{
    int rounds = 0;
    for (auto at = log.find(kProbeRound); at != std::string::npos;
         at = log.find(kProbeRound, at + 1)) {
        ++rounds;
    }
    return rounds;
}

void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << cell.container << (cell.mjpeg ? " MJPEG " : " H264 ") << cell.audioName;
}

class OwnOutputTest : public testing::TestWithParam<Cell> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("scopra_round_" + std::to_string(::getpid()) + "_" + CellName({GetParam(), 0}));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_P(OwnOutputTest, IsAcceptedBackAndConvertsWhole)
{
    const Cell& c = GetParam();
    const std::string own = (m_dir / (std::string("own") + c.extension)).string();
    ASSERT_EQ(
        convertkit::Convert(convertkit::Clip("clip_h264_alaw.mkv"), own,
                            convertkit::Target(c.sysFormat, c.mjpeg ? kMjpeg : kH264, c.audioCode)),
        0);
    const auto [videoStart, audioStart] = convertkit::StartTimes(own);
    if (c.sysFormat == kPs && c.audioCode != 0) {
        EXPECT_GE(audioStart, videoStart - kStampTolerance);
        EXPECT_LE(audioStart, videoStart + kStartSpread);
    }

    SCOPRA_ANALYSIS analysis{};
    SCOPRA_HANDLE handle = SCOPRA_CreateHandle();
    std::string log;
    {
        const LibavLogCapture capture(AV_LOG_DEBUG);
        EXPECT_EQ(SCOPRA_AnalyzeFileEX(handle, own.c_str(), &analysis), 0);
        log = LibavLogCapture::Text();
    }
    EXPECT_EQ(analysis.dwUnusable, 0);
    EXPECT_EQ(SCOPRA_DestroyHandle(handle), 0);
    if (c.sysFormat == kPs) {
        EXPECT_LE(ProbeRounds(log), kOpensPerAnalysis);
    }

    const std::string mp4 = (m_dir / "back.mp4").string();
    ASSERT_EQ(convertkit::Convert(own, mp4,
                                  convertkit::Target(kMp4, kH264, c.audioCode != 0 ? 0x2001 : 0)),
              0);
    EXPECT_EQ(convertkit::ReadWithLayer(mp4).videoFrames, kClipFrames);
}

INSTANTIATE_TEST_SUITE_P(OwnCells, OwnOutputTest, testing::ValuesIn(OwnCells()), CellName);

}  // namespace
