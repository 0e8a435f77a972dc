// The schedule of a port's pictures, reached inside the layer: a picture a little late keeps the
// schedule, one later than half the step from the picture before restarts it from now, so that
// late pictures never race each other to the surface. Lateness is made without waiting, by asking
// for pictures stamped before the one the schedule is anchored at.
#include <gtest/gtest.h>

#include <chrono>

#include "play/PlayClock.h"

namespace {

using namespace std::chrono_literals;
using kinetra::PlayClock;

TEST(KinetraPlayClock, APictureLaterThanHalfItsStepRestartsTheSchedule)
{
    const struct {
        const char* what;
        int64_t between;  // a picture asked about after the anchor, before the late one
        int64_t late;     // the late picture's stamp (the anchor is stamped 0)
        double speed;
        bool restarts;
    } cases[] = {
        {"a little late after a long step keeps the schedule", 300, -20, 1.0, false},
        {"later than half the step restarts it", 0, -100, 1.0, true},
        {"fast play shortens both", 300, -100, 4.0, false},
        {"slow play stretches both", 0, -20, 0.25, true},
        {"a gap in the stamps allows 300 ms at most", 2000, -400, 1.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayClock clock;
        const PlayClock::Clock::time_point anchor = clock.Due(0, c.speed, false);
        clock.Due(c.between, c.speed, false);
        const PlayClock::Clock::time_point due = clock.Due(c.late, c.speed, false);
        if (c.restarts) {
            EXPECT_GE(due, anchor);
        } else {
            const auto expected = std::chrono::duration_cast<PlayClock::Clock::duration>(
                std::chrono::duration<double, std::milli>(c.late / c.speed));
            EXPECT_EQ(due, anchor + expected);
        }
    }
}

// A jump in the stamps is judged by how far the file's time moves, whatever the speed: a 22 s jump
// at x16 is not waited out for 1.4 s, and a slow play waits out a long step that is no jump.
TEST(KinetraPlayClock, AJumpInTheStampsIsJudgedInTheFilesTime)
{
    const struct {
        const char* what;
        int64_t step;
        double speed;
        bool restarts;
    } cases[] = {
        {"a jump at normal speed", 22000, 1.0, true},
        {"a jump at x16", 22000, 16.0, true},
        {"a step of a slow camera at x16", 1000, 16.0, false},
        {"a step of a slow camera at x1/16", 1000, 1.0 / 16, false},
        {"a jump backward", -22000, 16.0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayClock clock;
        const PlayClock::Clock::time_point anchor = clock.Due(30000, c.speed, false);
        const PlayClock::Clock::time_point due = clock.Due(30000 + c.step, c.speed, false);
        if (c.restarts) {
            EXPECT_LE(due, PlayClock::Clock::now());
        } else {
            const auto expected = std::chrono::duration_cast<PlayClock::Clock::duration>(
                std::chrono::duration<double, std::milli>(c.step / c.speed));
            EXPECT_EQ(due, anchor + expected);
        }
    }
}

TEST(KinetraPlayClock, ResetAnchorsAtTheNextPicture)
{
    PlayClock clock;
    const PlayClock::Clock::time_point anchor = clock.Due(1000, 1.0, false);
    EXPECT_EQ(clock.Due(1040, 1.0, false), anchor + 40ms);
    EXPECT_EQ(clock.Due(960, 1.0, true), anchor + 40ms) << "backward from the anchor";
    clock.Reset();
    EXPECT_GE(clock.Due(5000, 1.0, false), anchor);
}

}  // namespace
