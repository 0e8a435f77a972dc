// The pacing of a local file against a clock the test moves: what sending a picture costs never
// slows the file (each picture is due by its time stamp, not by the previous wait), a late
// picture goes at once, a jump of the time stamps keeps the media's pace, and a pause or a source
// far behind starts the clock again; sound is due by the pictures' clock.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/PacingClock.h"

namespace {

using std::chrono::milliseconds;
using Clock = PacingClock::Clock;
constexpr uint32_t kLongestGapMs = 2000;

struct PaceCase {
    const char* name;
    std::vector<uint32_t> stamps;    // ms, in the order the pictures go out
    std::vector<int> sendCostMs;     // the sending after each picture
    std::vector<int> expectedWaits;  // ms, before each picture
};

void PrintTo(const PaceCase& pace, std::ostream* out)
{
    *out << pace.name;
}

class PacingClockTable : public ::testing::TestWithParam<PaceCase> {};

TEST_P(PacingClockTable, WaitsFollowTheFilesClock)
{
    const PaceCase& pace = GetParam();
    PacingClock clock;
    Clock::time_point now{};
    std::vector<int> waits;
    for (std::size_t i = 0; i < pace.stamps.size(); ++i) {
        const auto wait = clock.Wait(pace.stamps[i], now, kLongestGapMs);
        waits.push_back(static_cast<int>(std::chrono::duration_cast<milliseconds>(wait).count()));
        now += wait + milliseconds(pace.sendCostMs[i]);
    }
    EXPECT_EQ(pace.expectedWaits, waits);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PacingClockTable,
    ::testing::Values(
        // 25 pictures a second, sending cheap or costing most of a picture's time: the same
        // 40 ms a picture either way.
        PaceCase{"cheap_sending", {0, 40, 80, 120}, {0, 0, 0, 0}, {0, 40, 40, 40}},
        PaceCase{"costly_sending", {0, 40, 80, 120}, {30, 30, 30, 30}, {0, 10, 10, 10}},
        // Sending that costs more than a picture's time: the pictures go at once, the file's
        // clock does not move back.
        PaceCase{"sending_slower_than_the_file",
                 {0, 40, 80, 120, 160},
                 {50, 50, 50, 50, 50},
                 {0, 0, 0, 0, 0}},
        // One picture whose sending took long: the next goes at once, the one after it is on
        // time again.
        PaceCase{"one_costly_picture", {0, 40, 80, 120, 160}, {0, 70, 0, 0, 0}, {0, 40, 0, 10, 40}},
        // Pictures in display order step back a little without restarting the clock.
        PaceCase{"reordered_stamps", {0, 120, 40, 80, 240}, {0, 0, 0, 0, 0}, {0, 120, 0, 0, 120}},
        // Stamps that jump (the file starting over, a gap of three seconds, a clock that leaps
        // ahead at every picture, or back and forth, or by an hour): the media keeps its
        // pace, each picture a picture's time after the one before.
        PaceCase{"file_starts_over", {59920, 59960, 0, 40}, {0, 0, 0, 0}, {0, 40, 40, 40}},
        PaceCase{"long_gap", {0, 40, 3000, 3040}, {0, 0, 0, 0}, {0, 40, 40, 40}},
        PaceCase{"leaps_at_every_picture",
                 {0, 10040, 20080, 30120, 40160},
                 {0, 0, 0, 0, 0},
                 {0, 40, 40, 40, 40}},
        PaceCase{
            "back_and_forth", {0, 40, 75080, 80120, 75160}, {0, 0, 0, 0, 0}, {0, 40, 40, 40, 40}},
        PaceCase{"an_hour_ahead", {0, 40, 3600080, 3600120}, {0, 0, 0, 0}, {0, 40, 40, 40}},
        PaceCase{"jump_after_costly_sending", {0, 40, 9000, 9040}, {0, 30, 0, 0}, {0, 40, 10, 40}},
        // More than a second behind (the machine stalled): the late picture goes at once and
        // the clock starts again from it, instead of sending the pictures since at once.
        PaceCase{"far_behind", {0, 40, 80, 120, 160}, {1100, 0, 0, 0, 0}, {0, 0, 40, 40, 40}}),
    [](const ::testing::TestParamInfo<PaceCase>& info) { return std::string(info.param.name); });

TEST(PacingClock, RestartMakesTheNextPictureTheStart)
{
    PacingClock clock;
    Clock::time_point now{};
    clock.Wait(0, now, kLongestGapMs);
    now += milliseconds(500);  // a pause
    clock.Restart();
    EXPECT_EQ(Clock::duration::zero(), clock.Wait(40, now, kLongestGapMs));
    EXPECT_EQ(milliseconds(40), clock.Wait(80, now, kLongestGapMs));
}

// Sound stored ahead of the pictures waits for its time on the pictures' clock; sound of no
// stretch the clock knows goes at once.
TEST(PacingClock, SoundIsDueByThePicturesClock)
{
    PacingClock clock;
    const Clock::time_point start{};
    EXPECT_FALSE(clock.Due(0, kLongestGapMs)) << "before the first picture";
    clock.Wait(1000, start, kLongestGapMs);
    clock.Wait(1040, start + milliseconds(40), kLongestGapMs);
    EXPECT_EQ(start + milliseconds(500), clock.Due(1500, kLongestGapMs));
    EXPECT_EQ(start - milliseconds(20), clock.Due(980, kLongestGapMs)) << "late: goes at once";
    EXPECT_FALSE(clock.Due(3100, kLongestGapMs)) << "two seconds from the pictures";
    clock.Restart();
    EXPECT_FALSE(clock.Due(1060, kLongestGapMs)) << "the clock starts again";
}

}  // namespace
