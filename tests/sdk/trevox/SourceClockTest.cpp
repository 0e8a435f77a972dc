// Sources whose clock misleads (stamps that leap ahead at every picture, a camera restarted after
// 14 h or 20 h): the length the layer reports for them and the length of what it converts them
// into follow their frames, never the leaps of their stamps.
#include <string>

#include <gtest/gtest.h>

#include "CaseFolderTest.h"
#include "ConvertKit.h"

namespace {

using namespace convertkit::codes;

constexpr double kLengthTolerance = 0.2;
constexpr double kMp2Frame = 1152.0 / 48000;
constexpr double kAacFrame = 1024.0 / 48000;

struct ClockCase {
    const char* name;
    const char* clip;
    double seconds;  // of frames the clip holds
    int64_t pictures;
};

using SourceClockTest = CaseFolderTest<ClockCase>;

TEST_P(SourceClockTest, FileInfoCountsTheFramesNotTheClock)
{
    const ClockCase& c = GetParam();
    const convertkit::ReadBack back = convertkit::ReadWithLayer(convertkit::Clip(c.clip));
    ASSERT_EQ(back.result, 0);
    EXPECT_GE(back.info.llDurationMs / 1000.0, c.seconds - kLengthTolerance);
    EXPECT_LE(back.info.llDurationMs / 1000.0, c.seconds + kLengthTolerance);
    EXPECT_EQ(back.info.llVideoFrames, c.pictures);
}

// The conversion's pictures and sound, and the silence put where the source's sound seems to be
// missing, add up to no more than the frames.
TEST_P(SourceClockTest, ConversionLastsAsLongAsTheFrames)
{
    const ClockCase& c = GetParam();
    const std::string source = convertkit::Clip(c.clip);
    ASSERT_EQ(ConvertCase(source, convertkit::Target(kMp4, kH264, kAac), ".mp4", false), 0);
    const std::string out = Output(".mp4");
    const double length = convertkit::LengthSeconds(out);
    EXPECT_GE(length, c.seconds - kLengthTolerance);
    EXPECT_LE(length, c.seconds + kLengthTolerance);
    const convertkit::ReadBack in = convertkit::ReadWithLayer(source);
    for (const convertkit::ProbedStream& stream : convertkit::ReadWithFfprobe(out)) {
        if (stream.type == "video") {
            EXPECT_EQ(stream.packets, c.pictures);
        } else {
            EXPECT_LE(stream.packets * kAacFrame,
                      in.audioPackets * kMp2Frame + kLengthTolerance);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    MisleadingClocks, SourceClockTest,
    testing::Values(ClockCase{"Steady", "steady_20s.mpg", 20.0, 500},
                    ClockCase{"LeapAtEveryPicture", "leap_every_picture.mpg", 20.0, 500},
                    ClockCase{"RestartAfter14Hours", "restart_14h.mpg", 10.0, 250},
                    ClockCase{"RestartAfter20Hours", "restart_20h.mpg", 10.0, 250}),
    CaseName<ClockCase>);

}  // namespace
