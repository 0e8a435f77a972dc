// The pacing of a local file against a clock the test moves: what sending a picture costs never
// slows the file (each picture is due by its time stamp, not by the previous wait), a late
// picture goes at once, a jump of the time stamps keeps the media's pace, and a pause or a source
// far behind starts the clock again; sound is due at the instant it is shown on the line the
// first picture draws.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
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
        const auto wait = clock.Wait(pace.stamps[i], 0, now, kLongestGapMs);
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
    clock.Wait(0, 0, now, kLongestGapMs);
    now += milliseconds(500);  // a pause
    clock.Restart();
    EXPECT_EQ(Clock::duration::zero(), clock.Wait(40, 0, now, kLongestGapMs));
    EXPECT_EQ(milliseconds(40), clock.Wait(80, 0, now, kLongestGapMs));
}

// Sound stored ahead of the pictures waits for its time on the pictures' clock; sound of no
// stretch the clock knows goes at once.
TEST(PacingClock, SoundIsDueByThePicturesClock)
{
    PacingClock clock;
    const Clock::time_point start{};
    EXPECT_FALSE(clock.Due(0, kLongestGapMs)) << "before the first picture";
    clock.Wait(1000, 0, start, kLongestGapMs);
    clock.Wait(1040, 0, start + milliseconds(40), kLongestGapMs);
    EXPECT_EQ(start + milliseconds(500), clock.Due(1500, kLongestGapMs));
    EXPECT_EQ(start - milliseconds(20), clock.Due(980, kLongestGapMs)) << "late: goes at once";
    EXPECT_FALSE(clock.Due(3100, kLongestGapMs)) << "two seconds from the pictures";
    clock.Restart();
    EXPECT_FALSE(clock.Due(1060, kLongestGapMs)) << "the clock starts again";
}

// A file's pictures with B pictures between their references, in the order they are decoded, and
// its sound, stored ahead of the pictures of its time, beside them or behind them, as the
// transform hands them on (milliseconds from the first picture's decoding time). Players draw
// the line through the first picture's presentation time at the instant it goes out: every sound
// frame is due at the instant it is shown on that line, and goes then when it came in time;
// every picture goes out no later than it is shown.
struct ShownCase {
    const char* name;
    int bPictures;    // between two references: the first picture is shown 40 ms later for each
    int soundLeadMs;  // how far ahead of the pictures of its time the sound is stored
};

void PrintTo(const ShownCase& shown, std::ostream* out)
{
    *out << shown.name;
}

struct Packet {
    bool picture;
    uint32_t stamp;  // decoding time
    uint32_t delay;  // until it is shown
};

// Two seconds at 25 pictures a second, sound in 20 ms frames, in the order the file gives them.
std::vector<Packet> StoredPackets(int bPictures, int soundLeadMs)
{
    constexpr int kPictures = 50;
    constexpr int kPictureMs = 40;
    constexpr int kSoundMs = 20;
    const int group = bPictures + 1;
    // Each reference comes before the B pictures shown ahead of it.
    std::vector<int> shownIndex;
    for (int reference = 0; static_cast<int>(shownIndex.size()) < kPictures; reference += group) {
        shownIndex.push_back(reference);
        for (int b = reference - bPictures; b < reference; ++b) {
            if (b > 0)
                shownIndex.push_back(b);
        }
    }
    std::vector<Packet> packets;
    int sound = 0;
    for (int k = 0; k < kPictures; ++k) {
        const int decoded = k * kPictureMs;
        const int shown = (shownIndex[static_cast<std::size_t>(k)] + bPictures) * kPictureMs;
        for (; sound * kSoundMs - soundLeadMs <= decoded; ++sound)
            packets.push_back({false, static_cast<uint32_t>(sound * kSoundMs), 0});
        packets.push_back(
            {true, static_cast<uint32_t>(decoded), static_cast<uint32_t>(shown - decoded)});
    }
    return packets;
}

class SoundShownTable : public ::testing::TestWithParam<ShownCase> {};

TEST_P(SoundShownTable, EachPacketGoesByTheInstantItIsShownOnThePlayersLine)
{
    const ShownCase& row = GetParam();
    PacingClock clock;
    const Clock::time_point firstSent = Clock::time_point{} + std::chrono::hours(1);
    Clock::time_point now = firstSent;
    std::optional<uint32_t> firstShown;
    // Milliseconds after the first picture went out: when a packet goes, and when it is shown.
    const auto sinceFirst = [&](Clock::time_point at) {
        return std::chrono::duration_cast<milliseconds>(at - firstSent).count();
    };
    const auto onLine = [&](uint32_t shown) {
        return static_cast<int64_t>(static_cast<int32_t>(shown - *firstShown));
    };
    int soundChecked = 0;
    for (const Packet& packet : StoredPackets(row.bPictures, row.soundLeadMs)) {
        const uint32_t shown = packet.stamp + packet.delay;
        if (packet.picture) {
            now += clock.Wait(packet.stamp, packet.delay, now, kLongestGapMs);
            if (!firstShown) {
                firstShown = shown;
                ASSERT_EQ(firstSent, now) << "the first picture goes at once";
            }
            EXPECT_LE(sinceFirst(now), onLine(shown)) << "picture shown at " << shown << " ms";
            continue;
        }
        const std::optional<Clock::time_point> due = clock.Due(shown, kLongestGapMs);
        if (!firstShown) {
            EXPECT_FALSE(due) << "no line before the first picture";
            continue;
        }
        ASSERT_TRUE(due) << "sound shown at " << shown << " ms";
        EXPECT_EQ(onLine(shown), sinceFirst(*due)) << "sound shown at " << shown << " ms";
        if (now <= *due)
            ++soundChecked;
    }
    if (row.soundLeadMs >= 0) {
        EXPECT_GT(soundChecked, 80) << "sound stored in time waits for its instant";
    }
}

INSTANTIATE_TEST_SUITE_P(ReorderedPictures, SoundShownTable,
                         ::testing::Values(ShownCase{"no_b_pictures_sound_beside", 0, 0},
                                           ShownCase{"no_b_pictures_sound_ahead", 0, 300},
                                           ShownCase{"no_b_pictures_sound_behind", 0, -120},
                                           ShownCase{"one_b_picture_sound_beside", 1, 0},
                                           ShownCase{"one_b_picture_sound_ahead", 1, 300},
                                           ShownCase{"one_b_picture_sound_behind", 1, -120},
                                           ShownCase{"two_b_pictures_sound_beside", 2, 0},
                                           ShownCase{"two_b_pictures_sound_ahead", 2, 300},
                                           ShownCase{"two_b_pictures_sound_behind", 2, -120}),
                         [](const ::testing::TestParamInfo<ShownCase>& info) {
                             return std::string(info.param.name);
                         });

// A pause starts the clock again at the picture at hand, which players see shown as it goes out:
// the sound after it is due by that picture's presentation time, not its decoding time.
TEST(PacingClock, RestartCountsFromThePictureShownNow)
{
    PacingClock clock;
    Clock::time_point now{};
    clock.Wait(0, 80, now, kLongestGapMs);
    now += milliseconds(700);  // a pause
    clock.Restart();
    // A reference picture decoded at 40 ms, shown at 200 ms.
    EXPECT_EQ(Clock::duration::zero(), clock.Wait(40, 160, now, kLongestGapMs));
    const std::optional<Clock::time_point> due = clock.Due(220, kLongestGapMs);
    ASSERT_TRUE(due);
    EXPECT_EQ(20, std::chrono::duration_cast<milliseconds>(*due - now).count());
}

}  // namespace
