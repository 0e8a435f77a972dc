// What an output declares about its timing, read by ffprobe: an AVI file's index holds one entry
// per picture at the picture rate, whether the pictures were copied or re-encoded.
#include <filesystem>

#include <gtest/gtest.h>

#include "ConvertKit.h"

namespace {

constexpr int32_t kAvi = 7;
constexpr int32_t kH264 = 0x100;
constexpr int32_t kMjpeg = 4;

struct AviCase {
    const char* name;
    int32_t videoCode;
    int32_t audioCode;
    uint16_t width;  // 0 keeps the source's pictures (a copy for H.264)
    float frameRate;
    const char* expectedRate;
    int64_t expectedFrames;
};

class AviIndexTest : public testing::TestWithParam<AviCase> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_timing_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_P(AviIndexTest, OneEntryPerPictureAtThePictureRate)
{
    const AviCase& c = GetParam();
    MEDIA_INFO target = convertkit::Target(kAvi, c.videoCode, c.audioCode);
    target.wVideoWidth = c.width;
    target.wVideoHeight = c.width * 3 / 4;
    target.fVideoFrameRate = c.frameRate;
    const std::string out = (m_dir / "out.avi").string();
    ASSERT_EQ(convertkit::Convert(convertkit::Clip("clip_h264_alaw.mkv"), out, target), 0);
    const convertkit::VideoIndex index = convertkit::ReadVideoIndex(out);
    EXPECT_EQ(index.frameRate, c.expectedRate);
    EXPECT_NEAR(index.frames, c.expectedFrames, 1);
}

INSTANTIATE_TEST_SUITE_P(
    CopyAndTranscode, AviIndexTest,
    testing::Values(AviCase{"CopyH264", kH264, 0x7111, 0, 0, "25/1", 75},
                    // AAC's encoder priming (1024 samples at 8 kHz) leads the pictures, which
                    // wait for it behind three or four empty entries.
                    AviCase{"CopyH264WithAac", kH264, 0x2001, 0, 0, "25/1", 79},
                    AviCase{"ScaledH264", kH264, 0x7111, 160, 0, "25/1", 75},
                    AviCase{"Mjpeg", kMjpeg, 0, 0, 0, "25/1", 75},
                    AviCase{"H264AtTwelveAndAHalf", kH264, 0x7111, 0, 12.5f, "25/2", 38}),
    [](const testing::TestParamInfo<AviCase>& info) { return std::string(info.param.name); });

}  // namespace
