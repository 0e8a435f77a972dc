/*
 * Maps direction codes to signed pan and tilt steps, and speeds to timer intervals.
 */
#include "PTZButtonCode.h"

namespace {

constexpr float kStep = 0.015707964f;  // pi / 200

}  // namespace

PTZStep PTZStepOf(int code)
{
    switch (code) {
        case PTZ_UP:
            return {0, -kStep};
        case PTZ_DOWN:
            return {0, kStep};
        case PTZ_RIGHT:
            return {kStep, 0};
        case PTZ_LEFT_UP:
            return {-kStep, -kStep};
        case PTZ_LEFT_DOWN:
            return {-kStep, kStep};
        case PTZ_RIGHT_UP:
            return {kStep, -kStep};
        case PTZ_RIGHT_DOWN:
            return {kStep, kStep};
        // PTZ_LEFT lands here, and so does PTZ_AUTO.
        default:
            return {-kStep, 0};
    }
}

int PTZRepeatInterval(int speed)
{
    // Speed 1 gives 198 ms and 99 gives 2; 100 would give 0, so the floor of 2 applies.
    const int interval = 2 * (100 - speed);
    return interval > 0 ? interval : 2;
}

int PTZScanSpeedInterval(int speed)
{
    const int interval = 100 - speed;
    return interval > 0 ? interval : 1;
}
