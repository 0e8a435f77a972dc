// The codes of the fisheye view's direction buttons, the step each one turns the dewarped view by,
// and the intervals of the auto-scan and of a held button for a speed of 1..100.
#pragma once

enum PTZButtonCode {
    PTZ_UP = 0,
    PTZ_DOWN = 1,
    PTZ_LEFT = 2,
    PTZ_AUTO = 3,
    PTZ_RIGHT = 4,
    PTZ_LEFT_UP = 5,
    PTZ_LEFT_DOWN = 6,
    PTZ_RIGHT_UP = 7,
    PTZ_RIGHT_DOWN = 8,
};

struct PTZStep {
    float pan;
    float tilt;
};

// One step of a direction, in radians (pi / 200); an unknown code pans left.
PTZStep PTZStepOf(int code);
// A held button's repeat, and the scan when it starts: 2 x (100 - speed) ms, at least 2.
int PTZRepeatInterval(int speed);
// The scan's interval when its speed changes while it runs: 100 - speed ms, at least 1.
int PTZScanSpeedInterval(int speed);
