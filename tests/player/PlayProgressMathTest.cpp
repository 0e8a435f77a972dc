// The arithmetic between play progress and the slider range, above all for long recordings whose
// products no longer fit 32 bits.
#include <gtest/gtest.h>

#include "PlayProgressMath.h"

namespace {

constexpr uint32_t kMax = 65535;

struct SecondsCase {
    uint32_t played;
    uint32_t total;
    uint32_t expected;
};

TEST(PlayProgressMath, ValueOfSecondsStaysMonotonicPastEighteenHours)
{
    const uint32_t day = 24 * 3600;
    const SecondsCase cases[] = {
        {0, 3600, 0},
        {1800, 3600, 32767},
        {3600, 3600, kMax},
        {3601, 3600, 0},  // past the end counts as the start
        {5, 0, 0},
        // 65 537 s is where 32-bit products wrap (18.2 h into the recording).
        {65537, day, static_cast<uint32_t>(65537ull * kMax / day)},
        {20 * 3600, day, 54612},
        {day - 1, day, 65534},
        {day, day, kMax},
    };
    for (const SecondsCase& c : cases)
        EXPECT_EQ(playprogress::ValueOfSeconds(c.played, c.total, kMax), c.expected)
            << c.played << " of " << c.total;
    uint32_t last = 0;
    for (uint32_t played = 0; played <= day; played += 97) {
        const uint32_t value = playprogress::ValueOfSeconds(played, day, kMax);
        ASSERT_GE(value, last) << "jumped back at " << played << " s";
        last = value;
    }
}

TEST(PlayProgressMath, FramesAndMarks)
{
    // A day at 25 frames a second: total x value passes 2^32 from the middle of the range on.
    const uint32_t frames = 24 * 3600 * 25;
    EXPECT_EQ(playprogress::ValueOfFrame(0, frames, kMax), 0u);
    EXPECT_EQ(playprogress::ValueOfFrame(frames - 1, frames, kMax), kMax);
    EXPECT_EQ(playprogress::ValueOfFrame(0, 1, kMax), 0u);
    EXPECT_EQ(playprogress::ValueOfFrame(3, 0, kMax), 0u);
    EXPECT_EQ(playprogress::FrameOfValue(frames, kMax, kMax), frames);
    EXPECT_EQ(playprogress::FrameOfValue(frames, 60000, kMax),
              static_cast<uint32_t>(uint64_t{frames} * 60000 / kMax));
    EXPECT_EQ(playprogress::FrameOfValue(frames, 5, 0), 0u);
    EXPECT_EQ(playprogress::MarkOfFrame(frames / 2, frames, kMax), 32767u);
    EXPECT_EQ(playprogress::MarkOfFrame(frames, frames, kMax), kMax);
    EXPECT_EQ(playprogress::MarkOfFrame(7, 0, kMax), 0u);
    // The frame a slider value picks maps back to that value, give or take the truncation.
    for (uint32_t value = 0; value <= kMax; value += 4099) {
        const uint32_t frame = playprogress::FrameOfValue(frames, value, kMax);
        const uint32_t mark = playprogress::MarkOfFrame(frame, frames, kMax);
        EXPECT_LE(mark, value);
        EXPECT_GE(mark + 1, value);
    }
}

}  // namespace
