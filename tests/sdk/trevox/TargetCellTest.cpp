// Every target cell the converter offers (container x video x audio), converted from the same 3 s
// clip (H.264 and G.711 A-law, 75 pictures): our layer reads each output back with the codes asked
// for and the pictures within one, and where FFmpeg reads the cell, so does ffprobe.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "ConvertKit.h"

namespace {

constexpr int64_t kClipFrames = 75;

struct Container {
    const char* name;
    int32_t sysFormat;
    const char* extension;
    // Not the format asked for when several containers share one code: MP4, 3GP and MOV are all
    // requested as 5 and differ only in the output's extension, yet read back as 5, 34 and 33.
    int32_t readBackFormat;  // what our probe reports for the file
    // Indexed by the cell's mjpeg flag, so the order matters: [0] is H.264, [1] is MJPEG.
    bool ffprobeVideo[2];    // whether ffprobe reads H.264 and MJPEG in it
};

const Container kPs{"PS", 2, ".ps", 2, {true, false}};
const Container kTs{"TS", 3, ".ts", 3, {true, false}};
const Container kRtp{"RTP", 4, ".rtp", 4, {false, false}};
const Container kTov{"TOV", 1, ".mp4", 1, {false, false}};
const Container kMp4{"MP4", 5, ".mp4", 5, {true, false}};
const Container k3gp{"3GP", 5, ".3gp", 34, {true, false}};
const Container kMov{"MOV", 5, ".mov", 33, {true, false}};
const Container kAvi{"AVI", 7, ".avi", 7, {true, true}};
const Container kFlv{"FLV", 10, ".flv", 10, {true, false}};

struct Audio {
    const char* name;
    int32_t code;
    const char* ffprobeCodec;  // the codec ffprobe names, "" without audio
};

const Audio kMp2{"MP2", 0x2000, "mp2"};
const Audio kAac{"AAC", 0x2001, "aac"};
const Audio kAlaw{"G711A", 0x7111, "pcm_alaw"};
const Audio kUlaw{"G711U", 0x7110, "pcm_mulaw"};
const Audio kG722{"G722", 0x7221, "adpcm_g722"};
const Audio kG726{"G726", 0x7262, "adpcm_g726"};
const Audio kPcm{"PCM", 0x7001, "pcm_s16le"};
// Code 0 asks for no audio, and the same 0 is expected back from the layer's reading.
const Audio kNone{"NONE", 0, ""};

struct Cell {
    Container container;
    bool mjpeg;
    Audio audio;
    // Whether ffprobe names this cell's audio right: the private stream types of our program
    // and transport streams are ours alone.
    bool ffprobeAudio;
};

std::vector<Cell> AllCells()
{
    std::vector<Cell> cells;
    const Audio eight[] = {kMp2, kAac, kAlaw, kUlaw, kG722, kG726, kPcm, kNone};
    for (const Container& c : {kPs, kTs, kRtp}) {
        for (const bool mjpeg : {false, true}) {
            for (const Audio& a : eight) {
                // "No audio" counts as standard too, so that ffprobe is also made to confirm that
                // a silent cell has no audio stream.
                const bool standard = a.code == 0x2000 || a.code == 0x2001 || a.code == 0;
                cells.push_back({c, mjpeg, a, standard});
            }
        }
    }
    for (const bool mjpeg : {false, true}) {
        for (const Audio& a : {kAlaw, kUlaw, kG722, kNone}) {
            // The flag has no effect here: kTov has no video that ffprobe reads, so the test
            // returns before looking at it.
            cells.push_back({kTov, mjpeg, a, false});
        }
    }
    for (const Container& c : {kMp4, k3gp, kMov}) {
        for (const Audio& a : {kAac, kAlaw, kUlaw, kNone}) {
            cells.push_back({c, false, a, true});
        }
    }
    for (const bool mjpeg : {false, true}) {
        for (const Audio& a : {kAac, kAlaw, kUlaw, kNone}) {
            cells.push_back({kAvi, mjpeg, a, true});
        }
    }
    for (const Audio& a : {kAac, kNone}) {
        cells.push_back({kFlv, false, a, true});
    }
    // 3 x 2 x 8 = 48 cells for PS, TS and RTP, then 8 for TOV, 12 for the MP4 family, 8 for AVI
    // and 2 for FLV: 78.
    return cells;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Cell's namespace;
// without it a failure would show the cell as raw bytes.
void PrintTo(const Cell& cell, std::ostream* out)
{
    *out << cell.container.name << (cell.mjpeg ? " MJPEG " : " H264 ") << cell.audio.name;
}

// GoogleTest takes only letters, digits and underscores here, and each name must be unique, as in
// "PS_H264_MP2". SetUp names the folder with it too.
std::string CellName(const testing::TestParamInfo<Cell>& info)
{
    const Cell& c = info.param;
    return std::string(c.container.name) + "_" + (c.mjpeg ? "MJPEG" : "H264") + "_" + c.audio.name;
}

class TargetCellTest : public testing::TestWithParam<Cell> {
protected:
    void SetUp() override
    {
        // The process id keeps concurrent runs apart and the cell's name keeps cells apart within
        // one run. The index 0 is a filler, since CellName reads only the parameter.
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_cell_" + std::to_string(::getpid()) + "_" + CellName({GetParam(), 0}));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        // Being set is enough to keep the outputs, even to an empty value.
        if (std::getenv("TREVOX_KEEP_OUTPUT") == nullptr) {
            std::filesystem::remove_all(m_dir);
        }
    }

    std::filesystem::path m_dir;
};

TEST(TargetCells, ThereAreSeventyEight)
{
    // Catches a container or codec dropped from the loops by mistake, which would otherwise just
    // run fewer tests; a deliberate change to the cells has to change this number.
    EXPECT_EQ(AllCells().size(), 78u);
}

TEST_P(TargetCellTest, ConvertsAndReadsBack)
{
    const Cell& cell = GetParam();
    const int32_t videoCode = cell.mjpeg ? 4 : 0x100;
    const std::string out = (m_dir / (std::string("out") + cell.container.extension)).string();
    // Fatal on failure, because everything below reads the file this writes.
    ASSERT_EQ(convertkit::Convert(
                  convertkit::Clip("clip_h264_alaw.mkv"), out,
                  convertkit::Target(cell.container.sysFormat, videoCode, cell.audio.code)),
              0);

    const convertkit::ReadBack back = convertkit::ReadWithLayer(out);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.info.dwSysFormat, cell.container.readBackFormat);
    EXPECT_EQ(back.info.dwVideoCodec, videoCode);
    EXPECT_EQ(back.info.dwAudioCodec, cell.audio.code);
    EXPECT_NEAR(back.videoFrames, kClipFrames, 1);

    const bool ffprobeVideo = cell.container.ffprobeVideo[cell.mjpeg ? 1 : 0];
    // The cell then passes on the layer's own reading alone, as MJPEG in PS does.
    if (!ffprobeVideo) {
        return;
    }
    const auto streams = convertkit::ReadWithFfprobe(out);
    // Without these flags a file in which ffprobe finds no streams would pass, as the loop would
    // check nothing.
    bool sawVideo = false;
    bool sawAudio = false;
    for (const auto& stream : streams) {
        if (stream.type == "video") {
            sawVideo = true;
            EXPECT_EQ(stream.codec, cell.mjpeg ? "mjpeg" : "h264");
            EXPECT_NEAR(stream.packets, kClipFrames, 1);
        } else if (stream.type == "audio") {
            sawAudio = true;
            if (cell.ffprobeAudio) {
                EXPECT_EQ(stream.codec, cell.audio.ffprobeCodec);
            }
        }
    }
    EXPECT_TRUE(sawVideo);
    // Checks both ways: audio asked for must appear, and a NONE cell must show none. Cells with
    // private audio types are left out, whatever ffprobe makes of them.
    if (cell.ffprobeAudio) {
        EXPECT_EQ(sawAudio, cell.audio.code != 0);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTargets, TargetCellTest, testing::ValuesIn(AllCells()), CellName);

}  // namespace
