// The fisheye direction codes' steps and the repeat and scan intervals against the speed.
#include <gtest/gtest.h>

#include "PTZButtonCode.h"

namespace {

// The tests compare floats with EXPECT_EQ, which allows no tolerance, so this must equal the step
// PTZStepOf returns to the last bit.
constexpr float kStep = 0.015707964f;

struct StepCase {
    int code;
    float pan;
    float tilt;
};

// Negative pan is left and negative tilt is up; a diagonal takes the full step on both axes. The
// bare codes 42 and -1 expect the same step as PTZ_LEFT.
const StepCase kSteps[] = {
    {PTZ_UP, 0, -kStep},
    {PTZ_DOWN, 0, kStep},
    {PTZ_LEFT, -kStep, 0},
    {PTZ_RIGHT, kStep, 0},
    {PTZ_LEFT_UP, -kStep, -kStep},
    {PTZ_LEFT_DOWN, -kStep, kStep},
    {PTZ_RIGHT_UP, kStep, -kStep},
    {PTZ_RIGHT_DOWN, kStep, kStep},
    {42, -kStep, 0},
    {-1, -kStep, 0},
};

TEST(PTZStepOf, EachCodeTurnsByOneStep)
{
    for (const StepCase& c : kSteps) {
        const PTZStep step = PTZStepOf(c.code);
        EXPECT_EQ(step.pan, c.pan) << "code " << c.code;
        EXPECT_EQ(step.tilt, c.tilt) << "code " << c.code;
    }
}

struct IntervalCase {
    int speed;
    int repeat;
    int scanSpeed;
};

// The scan interval is 100 - speed, at least 1, and the repeat interval is twice that: speed 1
// gives 99 and 198, while 100 and 120 would give 0 and -20 and are held at 1 and 2.
const IntervalCase kIntervals[] = {
    {50, 100, 50}, {1, 198, 99}, {99, 2, 1}, {100, 2, 1}, {0, 200, 100}, {120, 2, 1},
};

TEST(PTZIntervals, FromTheSpeedWithAFloor)
{
    for (const IntervalCase& c : kIntervals) {
        EXPECT_EQ(PTZRepeatInterval(c.speed), c.repeat) << "speed " << c.speed;
        EXPECT_EQ(PTZScanSpeedInterval(c.speed), c.scanSpeed) << "speed " << c.speed;
    }
}

}  // namespace
