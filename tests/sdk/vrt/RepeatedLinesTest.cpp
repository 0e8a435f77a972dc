// The gate of repeated log lines against a clock the test moves.
#include "vrt/RepeatedLines.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using vrt::RepeatedLines;

TEST(RepeatedLines, ALineIsWrittenAFewTimesAnIntervalThenWithTheCountHeldBack)
{
    RepeatedLines::Clock::time_point now{};
    RepeatedLines gate(std::chrono::seconds(10), [&] { return now; });
    long heldBack = -1;
    // The first lines of a kind are written: one for each server that starts.
    for (long i = 0; i < RepeatedLines::kBurst; ++i) {
        EXPECT_TRUE(gate.Pass("DTS %d out of order", heldBack)) << i;
        EXPECT_EQ(heldBack, 0);
    }
    // Another key is its own line.
    EXPECT_TRUE(gate.Pass("session(%d.%d) close", heldBack));
    for (int i = 0; i < 500; ++i) {
        now += std::chrono::milliseconds(19);
        EXPECT_FALSE(gate.Pass("DTS %d out of order", heldBack));
    }
    now += std::chrono::milliseconds(500);  // 10 s after the first
    EXPECT_TRUE(gate.Pass("DTS %d out of order", heldBack));
    EXPECT_EQ(heldBack, 500);
    EXPECT_EQ(RepeatedLines::WithHeldBack("DTS 7 out of order\n", heldBack),
              "DTS 7 out of order (500 more like it not written since it last was)\n");
    // A line that comes again after a quiet interval has nothing held back.
    now += std::chrono::seconds(30);
    EXPECT_TRUE(gate.Pass("DTS %d out of order", heldBack));
    EXPECT_EQ(heldBack, 0);
    EXPECT_EQ(RepeatedLines::WithHeldBack("DTS 7 out of order", 0), "DTS 7 out of order");
}

}  // namespace
