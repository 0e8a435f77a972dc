// What an output declares about its timing, read by FFmpeg: an AVI file's index holds one entry
// per picture at the picture rate, whether the pictures were copied or re-encoded; in every
// family of targets the sound stays as far from the pictures as in the source; our recordings'
// unstamped pictures keep their places when copied; and pictures of uneven steps (a variable
// rate, an AVI's empty chunks) each keep their own time, once.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseFolderTest.h"
#include "ConvertKit.h"
#include "TestEnv.h"

namespace {

using namespace convertkit::codes;

constexpr double kSourceRate = 25.0;
constexpr double kStepTolerance = 0.002;

struct AviCase {
    const char* name;
    const char* source;
    int32_t videoCode;
    int32_t audioCode;
    uint16_t width;  // 0 keeps the source's pictures (a copy for H.264)
    float frameRate;
    const char* expectedRate;
    int64_t expectedFrames;
};

using AviIndexTest = CaseFolderTest<AviCase>;

TEST_P(AviIndexTest, OneEntryPerPictureAtThePictureRate)
{
    const AviCase& c = GetParam();
    MEDIA_INFO target = convertkit::Target(kAvi, c.videoCode, c.audioCode);
    target.wVideoWidth = c.width;
    target.wVideoHeight = c.width * 3 / 4;
    target.fVideoFrameRate = c.frameRate;
    const std::string out = (m_dir / "out.avi").string();
    ASSERT_EQ(convertkit::Convert(c.source, out, target), 0);
    const convertkit::VideoIndex index = convertkit::ReadVideoIndex(out);
    EXPECT_EQ(index.frameRate, c.expectedRate);
    EXPECT_NEAR(index.frames, c.expectedFrames, 1);
    // No picture is held longer than a frame, the first included.
    const double frame = 1.0 / (c.frameRate > 0 ? c.frameRate : kSourceRate);
    const convertkit::PictureTimes times = convertkit::ReadPictureTimes(out);
    ASSERT_FALSE(times.framePts.empty());
    size_t uneven = 0;
    for (size_t i = 1; i < times.framePts.size(); ++i) {
        // NaN, never uneven, where a picture has no time.
        uneven += std::fabs(times.framePts[i] - times.framePts[i - 1] - frame) > kStepTolerance;
    }
    EXPECT_EQ(uneven, 0u);
}

const std::string kAlawClip = convertkit::Clip("clip_h264_alaw.mkv");
const std::string kAacClip = convertkit::Clip("clip_h264_aac.mp4");
// 100 pictures with B-pictures and AAC.
const std::string kReorderedClip = testenv::Fixture("h264_aac.mp4");

INSTANTIATE_TEST_SUITE_P(
    CopyAndTranscode, AviIndexTest,
    testing::Values(
        AviCase{"CopyH264", kAlawClip.c_str(), kH264, kAlaw, 0, 0, "25/1", 75},
        // AAC's encoder priming (1024 samples at 8 kHz) is left out: the pictures
        // wait behind no empty entries.
        AviCase{"CopyH264WithAac", kAlawClip.c_str(), kH264, kAac, 0, 0, "25/1", 75},
        AviCase{"ScaledH264", kAlawClip.c_str(), kH264, kAlaw, 160, 0, "25/1", 75},
        AviCase{"Mjpeg", kAlawClip.c_str(), kMjpeg, 0, 0, 0, "25/1", 75},
        AviCase{"H264AtTwelveAndAHalf", kAlawClip.c_str(), kH264, kAlaw, 0, 12.5f, "25/2", 38},
        AviCase{"CopyAacSource", kAacClip.c_str(), kH264, kAac, 0, 0, "25/1", 75},
        AviCase{"ScaledAacSource", kAacClip.c_str(), kH264, kAac, 160, 0, "25/1", 75},
        AviCase{"CopyReordered", kReorderedClip.c_str(), kH264, kAac, 0, 0, "25/1", 100},
        AviCase{"ScaledReordered", kReorderedClip.c_str(), kH264, kAac, 160, 0, "25/1", 100}),
    CaseName<AviCase>);

using SoundWithPicturesTest = CaseFolderTest<TimingCase>;

constexpr double kSyncTolerance = 0.020;

TEST_P(SoundWithPicturesTest, KeepsTheSourcesDistance)
{
    const TimingCase& c = GetParam();
    const std::string source = testenv::Fixture(c.source);
    const double expected = convertkit::FlashToBeep(source);
    ASSERT_FALSE(std::isnan(expected));
    MEDIA_INFO target = convertkit::Target(c.sysFormat, c.videoCode, c.audioCode);
    ASSERT_EQ(ConvertCase(source, target, c.extension, c.scaled), 0);
    const std::string out = Output(c.extension);
    const double measured = convertkit::FlashToBeep(out);
    ASSERT_FALSE(std::isnan(measured));
    EXPECT_NEAR(measured, expected, kSyncTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    TargetFamilies, SoundWithPicturesTest,
    testing::Values(
        TimingCase{"Mp4Copied", "flash_beep.mp4", kMp4, ".mp4", kAac, false},
        TimingCase{"Mp4Encoded", "flash_beep.mp4", kMp4, ".mp4", kAac, true},
        TimingCase{"Mp4EncodedAlaw", "flash_beep.mp4", kMp4, ".mp4", kAlaw, true},
        TimingCase{"MovUlaw", "flash_beep.mp4", kMp4, ".mov", kUlaw, false},
        TimingCase{"ThreeGpEncoded", "flash_beep.mp4", kMp4, ".3gp", kAac, true},
        TimingCase{"TsCopied", "flash_beep.mp4", kTs, ".ts", kAac, false},
        TimingCase{"TsEncoded", "flash_beep.mp4", kTs, ".ts", kAac, true},
        TimingCase{"TsMp2", "flash_beep.mp4", kTs, ".ts", kMp2, false},
        TimingCase{"PsMp2", "flash_beep.mp4", kPs, ".ps", kMp2, false},
        TimingCase{"PsEncodedMp2", "flash_beep.mp4", kPs, ".ps", kMp2, true},
        TimingCase{"AviAlaw", "flash_beep.mp4", kAvi, ".avi", kAlaw, false},
        TimingCase{"AviMjpeg", "flash_beep.mp4", kAvi, ".avi", kAlaw, false, kMjpeg},
        TimingCase{"AviAlawCopied", "flash_beep_alaw.mkv", kAvi, ".avi", kAlaw, false},
        TimingCase{"AviAacCopied", "flash_beep.mp4", kAvi, ".avi", kAac, false},
        TimingCase{"AviAacEncoded", "flash_beep.mp4", kAvi, ".avi", kAac, true},
        TimingCase{"AviAacCopiedNoReorder", "flash_beep_nob.mp4", kAvi, ".avi", kAac, false},
        TimingCase{"AviAacEncodedNoReorder", "flash_beep_nob.mp4", kAvi, ".avi", kAac, true},
        TimingCase{"Mp4FromAvi", "flash_beep.avi", kMp4, ".mp4", kAac, false},
        TimingCase{"FlvCopied", "flash_beep.mp4", kFlv, ".flv", kAac, false},
        TimingCase{"FlvEncoded", "flash_beep.mp4", kFlv, ".flv", kAac, true}),
    CaseName<TimingCase>);

struct CopyCase {
    const char* name;
    const char* source;
    int32_t sysFormat;
    const char* extension;
    size_t pictures;
};

using CopiedRecordingTest = CaseFolderTest<CopyCase>;

// Our recordings stamp only some pictures, their B-pictures never, and AVI stamps none with the
// time it is shown: a copy into a container that stores every picture's times gives each picture
// its own decode time, growing, and presentation times that put the decoded pictures in the
// order they are shown, a frame apart. The targets hold H.264, so an H.265 recording is
// re-encoded.
TEST_P(CopiedRecordingTest, EveryPictureKeepsItsPlace)
{
    const CopyCase& c = GetParam();
    ASSERT_EQ(ConvertCase(testenv::Fixture(c.source), convertkit::Target(c.sysFormat, kH264, 0),
                          c.extension, false),
              0);
    const std::string out = Output(c.extension);
    const convertkit::PictureTimes times = convertkit::ReadPictureTimes(out);
    ASSERT_EQ(times.packetDts.size(), c.pictures);
    for (size_t i = 1; i < times.packetDts.size(); ++i) {
        EXPECT_GT(times.packetDts[i], times.packetDts[i - 1]) << "packet " << i;
    }
    ASSERT_EQ(times.framePts.size(), c.pictures);
    for (size_t i = 1; i < times.framePts.size(); ++i) {
        EXPECT_NEAR(times.framePts[i] - times.framePts[i - 1], 0.040, 0.002) << "picture " << i;
    }
    EXPECT_TRUE(times.cleanDecode) << times.log;
}

INSTANTIATE_TEST_SUITE_P(
    UnstampedSources, CopiedRecordingTest,
    testing::Values(CopyCase{"H264ToMp4", "numbered_h264.rec", kMp4, ".mp4", 75},
                    CopyCase{"H265ToMp4", "numbered_h265.rec", kMp4, ".mp4", 75},
                    CopyCase{"H264ToMov", "numbered_h264.rec", kMp4, ".mov", 75},
                    CopyCase{"H264ToTs", "numbered_h264.ps", kTs, ".ts", 75},
                    CopyCase{"AviToMp4", "flash_beep.avi", kMp4, ".mp4", 150}),
    CaseName<CopyCase>);

struct GapCase {
    const char* name;
    std::string source;
    int32_t sysFormat;
    const char* extension;
    int32_t videoCode;
    int32_t audioCode;
    bool scaled;  // re-encodes the pictures
    size_t pictures;
};

using PictureGapTest = CaseFolderTest<GapCase>;

constexpr double kPictureTolerance = 0.002;
constexpr double kGapSyncTolerance = 0.005;

// A source whose pictures are not evenly spaced (a camera that sends fewer while nothing moves,
// or an AVI whose first picture waits behind empty chunks) keeps each picture once, at its own
// time, copied or re-encoded; in AVI on a tick every picture falls on, the others left empty.
// Where the source flashes and beeps, the sound stays with its picture.
TEST_P(PictureGapTest, EveryPictureOnceAtItsTime)
{
    const GapCase& c = GetParam();
    MEDIA_INFO target = convertkit::Target(c.sysFormat, c.videoCode, c.audioCode);
    ASSERT_EQ(ConvertCase(c.source, target, c.extension, c.scaled), 0);
    const std::string out = Output(c.extension);
    const std::vector<double> in = convertkit::ReadPictureTimes(c.source).framePts;
    const std::vector<double> made = convertkit::ReadPictureTimes(out).framePts;
    ASSERT_EQ(in.size(), c.pictures);
    ASSERT_EQ(made.size(), c.pictures);
    size_t moved = 0;
    for (size_t i = 0; i < made.size(); ++i) {
        // A reordered stream's last pictures in AVI have no time (NaN): never counted as moved.
        moved += std::fabs((made[i] - made[0]) - (in[i] - in[0])) > kPictureTolerance;
    }
    EXPECT_EQ(moved, 0u);
    const double expected = convertkit::FlashToBeep(c.source);
    if (!std::isnan(expected)) {
        EXPECT_NEAR(convertkit::FlashToBeep(out), expected, kGapSyncTolerance);
    }
}

const std::string kVariableClip = testenv::Fixture("flash_beep_vfr.mp4");
const std::string kMpeg4AviClip = convertkit::Clip("clip_mpeg4_aac.avi");
const std::string kMjpegAviClip = convertkit::Clip("clip_mjpeg_aac.avi");

INSTANTIATE_TEST_SUITE_P(
    UnevenSources, PictureGapTest,
    testing::Values(
        GapCase{"VariableRateCopiedToAvi", kVariableClip, kAvi, ".avi", kH264, kAac, false, 150},
        GapCase{"VariableRateEncodedToAvi", kVariableClip, kAvi, ".avi", kH264, kAac, true, 150},
        GapCase{"Mpeg4AviToAvi", kMpeg4AviClip, kAvi, ".avi", kH264, kAac, false, 75},
        GapCase{"Mpeg4AviToMp4", kMpeg4AviClip, kMp4, ".mp4", kH264, kAac, false, 75},
        GapCase{"MjpegAviEncodedToTs", kMjpegAviClip, kTs, ".ts", kH264, kAac, false, 75}),
    CaseName<GapCase>);

}  // namespace
