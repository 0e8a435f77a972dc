// Re-encoded sound against the stamps of its source: it follows a line of stamps that moves (an
// encoder restarted a few ms off, a lost frame, a clock that runs fast) with few shifts, and never
// turns stamps scattered around their line into cuts and fills of the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "codec/SoundTimeLine.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSamples = 1024;  // an AAC frame
constexpr int kFrames = 1000;   // 23 s
constexpr int kChange = 100;    // the frame where a line moves
constexpr double kTicksPerFrame = kSamples * 90000.0 / kRate;
constexpr int64_t kBase = 900000;
constexpr double kOff90k = 270;  // 3 ms: sound further off its line than this is out of step

// Where the source stamps a frame, and the line its sound belongs on, 90 kHz.
struct Stamp {
    double line;
    int64_t at;
};

double Line(int frame)
{
    return kBase + frame * kTicksPerFrame;
}

// Up to 4 ms either side of the line, evenly spread, the same every run; none on the first frame,
// where the output starts.
int64_t Scatter(int frame)
{
    if (frame == 0) {
        return 0;
    }
    uint32_t x = 2463534242u + static_cast<uint32_t>(frame) * 2654435761u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return static_cast<int64_t>(x % 721) - 360;
}

Stamp Exact(int frame)
{
    return {Line(frame), std::llround(Line(frame))};
}

Stamp Scattered(int frame)
{
    return {Line(frame), std::llround(Line(frame)) + Scatter(frame)};
}

Stamp WholeMs(int frame)
{
    return {Line(frame), std::llround(Line(frame) / 90) * 90};
}

// The sound after a restarted encoder comes 9 ms earlier: its priming overlaps the padding that
// closed the sound before.
double Restarted(int frame)
{
    return Line(frame) - (frame >= kChange ? 810 : 0);
}

Stamp RestartedNineMsBack(int frame)
{
    return {Restarted(frame), std::llround(Restarted(frame))};
}

Stamp RestartedNineMsBackScattered(int frame)
{
    return {Restarted(frame), std::llround(Restarted(frame)) + Scatter(frame)};
}

Stamp FrameLost(int frame)
{
    const double line = Line(frame) + (frame >= kChange ? kTicksPerFrame : 0);
    return {line, std::llround(line)};
}

// A camera whose sound's clock runs 1 per 1000 slow against the one that stamps it.
Stamp ClockOnePerMilleFast(int frame)
{
    const double line = kBase + frame * kTicksPerFrame * 1.001;
    return {line, std::llround(line)};
}

struct TimeLineCase {
    const char* name;
    Stamp (*stamp)(int frame);
    int mostShifts;
    int mostFramesOff;  // played more than 3 ms off their line
};

class SoundTimeLineTest : public testing::TestWithParam<TimeLineCase> {};

TEST_P(SoundTimeLineTest, SoundStaysOnItsLineWithTheFewestShifts)
{
    const TimeLineCase& c = GetParam();
    trevox::SoundTimeLine timeLine;
    // Where the output plays the next frame, 90 kHz: it starts at the first stamp.
    double played = static_cast<double>(c.stamp(0).at);
    int shifts = 0;
    int framesOff = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        const Stamp stamp = c.stamp(frame);
        const int64_t shift = timeLine.Place(stamp.at, kSamples, kRate);
        shifts += shift != 0 ? 1 : 0;
        played += static_cast<double>(shift);
        framesOff += std::fabs(played - stamp.line) > kOff90k ? 1 : 0;
        played += kTicksPerFrame;
    }
    EXPECT_LE(shifts, c.mostShifts);
    EXPECT_LE(framesOff, c.mostFramesOff);
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, SoundTimeLineTest,
    testing::Values(TimeLineCase{"Exact", Exact, 0, 0},
                    TimeLineCase{"ScatteredByFourMs", Scattered, 0, 0},
                    TimeLineCase{"RoundedToWholeMs", WholeMs, 0, 0},
                    // Shifted once it has shown for a few frames, not left 9 ms late.
                    TimeLineCase{"RestartedNineMsBack", RestartedNineMsBack, 1, 3},
                    TimeLineCase{"RestartedNineMsBackScattered", RestartedNineMsBackScattered, 2,
                                 3},
                    // A hole longer than any scatter is filled at once.
                    TimeLineCase{"FrameLost", FrameLost, 1, 0},
                    // 23 ms over the run, followed in steps of about 2 ms.
                    TimeLineCase{"ClockOnePerMilleFast", ClockOnePerMilleFast, 12, 0}),
    [](const testing::TestParamInfo<TimeLineCase>& info) { return info.param.name; });

}  // namespace
