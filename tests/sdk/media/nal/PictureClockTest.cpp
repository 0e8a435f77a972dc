// Decode times for pictures that carry only presentation times: they step evenly a frame apart,
// grow, and come no later than their pictures are shown, for streams without reordering, with
// B-pictures, with a pyramid of them, and with a pyramid deeper than the reordering first allowed
// for (which the clock learns within the first group).
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "media/nal/PictureClock.h"

namespace {

constexpr int64_t kFrame = 3600;

struct ReorderCase {
    const char* name;
    int group;     // pictures from one key picture to the next
    bool pyramid;  // B-pictures referring to each other, halving the distance each level
    bool learns;   // reordered deeper than the clock first allows
};

void PrintTo(const ReorderCase& c, std::ostream* out)
{
    *out << c.name;
}

// The presentation times, in frames, of a group's pictures between `low` and `high` (both
// decoded already) in decoding order: the middle first, then each half.
void PyramidBetween(int low, int high, std::vector<int>& out)
{
    if (high - low < 2) {
        return;
    }
    const int middle = (low + high) / 2;
    out.push_back(middle);
    PyramidBetween(low, middle, out);
    PyramidBetween(middle, high, out);
}

// Three groups after a first key picture, in decoding order.
std::vector<int> DecodingOrder(const ReorderCase& c)
{
    std::vector<int> frames{0};
    for (int start = 0; start < 3 * c.group; start += c.group) {
        frames.push_back(start + c.group);
        if (c.pyramid) {
            PyramidBetween(start, start + c.group, frames);
        } else {
            for (int b = start + 1; b < start + c.group; ++b) {
                frames.push_back(b);
            }
        }
    }
    return frames;
}

class PictureClockTest : public testing::TestWithParam<ReorderCase> {};

TEST_P(PictureClockTest, DecodeTimesStepEvenlyBeforeEachPictureIsShown)
{
    const ReorderCase& c = GetParam();
    media::PictureClock clock(media::NalCodec::H264);
    const std::vector<int> frames = DecodingOrder(c);
    // A clock far from zero, as a camera's is.
    const int64_t base = int64_t{5} << 32;
    int64_t last = INT64_MIN;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const int64_t pts = base + frames[i] * kFrame;
        const int64_t dts = clock.Decoding(nullptr, 0, pts);
        EXPECT_GT(dts, last) << "picture " << i;
        const bool settled = !c.learns || i > static_cast<std::size_t>(c.group);
        if (settled) {
            EXPECT_LE(dts, pts) << "picture " << i;
            if (i > 0) {
                EXPECT_EQ(dts - last, kFrame) << "picture " << i;
            }
        }
        last = dts;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, PictureClockTest,
                         testing::Values(ReorderCase{"NoReordering", 1, false, false},
                                         ReorderCase{"TwoBPictures", 3, false, false},
                                         ReorderCase{"Pyramid", 8, true, false},
                                         ReorderCase{"DeeperPyramid", 32, true, true}),
                         [](const testing::TestParamInfo<ReorderCase>& info) {
                             return std::string(info.param.name);
                         });

// A presentation time more than a second before the latest decode time is a stream that starts
// over: its decode times start again from its own times.
TEST(PictureClock, StreamThatStartsOverStartsItsDecodeTimesAgain)
{
    media::PictureClock clock(media::NalCodec::H264);
    for (int frame = 0; frame < 100; ++frame) {
        clock.Decoding(nullptr, 0, 900000 + frame * kFrame);
    }
    const int64_t first = clock.Decoding(nullptr, 0, 0);
    EXPECT_LE(first, 0);
    EXPECT_EQ(clock.Decoding(nullptr, 0, kFrame) - first, kFrame);
}

}  // namespace
