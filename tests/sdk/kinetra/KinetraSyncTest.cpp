// The sync group: a recording started on a second port a second after the first plays in step
// with it by recorder time once both are in group 0.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;

constexpr int64_t kFrameIntervalMs = 40;  // both recordings run at 25 pictures a second

// The recorder time of the shown picture in ms, -1 before the first.
int64_t RecorderMs(int32_t port)
{
    KNTR4_SYSTEM_TIME t{};
    if (Kntr4_GetSystemTime(port, &t) == 0) {
        return -1;
    }
    std::tm calendar{};
    calendar.tm_year = t.dwYear - 1900;
    calendar.tm_mon = t.dwMon - 1;
    calendar.tm_mday = t.dwDay;
    calendar.tm_hour = t.dwHour;
    calendar.tm_min = t.dwMin;
    calendar.tm_sec = t.dwSec;
    return static_cast<int64_t>(timegm(&calendar)) * 1000 + t.dwMs;
}

struct GroupMember {
    explicit GroupMember(const char* fixture)
    {
        recorder.Attach(port.get());
        EXPECT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture(fixture).c_str()), 0);
        EXPECT_EQ(Kntr4_SetSycGroup(port.get(), 0), 1);
    }
    CallbackRecorder recorder;
    ScopedPort port;
};

TEST(KinetraSyncGroup, MembersStayWithinOneFrameIntervalOfRecorderTime)
{
    GroupMember first("recording_h264_ext.rec");
    GroupMember second("recording_h264_ext.rec");
    ASSERT_NE(Kntr4_Play(first.port.get(), nullptr), 0);
    ASSERT_TRUE(first.recorder.WaitFor([&] { return first.recorder.pictures > 0; }));
    const int64_t start = RecorderMs(first.port.get());
    ASSERT_GT(start, 0);
    ASSERT_TRUE(first.recorder.WaitFor([&] { return first.recorder.pictures > 25; }));
    ASSERT_GT(RecorderMs(first.port.get()), start + 500) << "the first port is well ahead";
    ASSERT_NE(Kntr4_Play(second.port.get(), nullptr), 0);

    // Until one of them ends, after the catch-up: samples of the two shown pictures' recorder
    // times, taken only when neither picture changed while both were read, so that the two were
    // on show together. A loaded machine may hold a port's thread back now and then, so a few
    // samples may lag by more, though never by the second between the two starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(12);
    int samples = 0;
    int withinInterval = 0;
    int64_t worst = 0;
    while (std::chrono::steady_clock::now() < deadline && first.recorder.fileEnds == 0 &&
           second.recorder.fileEnds == 0) {
        const int64_t a = RecorderMs(first.port.get());
        const int64_t b = RecorderMs(second.port.get());
        const bool stable = a == RecorderMs(first.port.get()) && b == RecorderMs(second.port.get());
        if (a >= 0 && b >= 0 && stable) {
            const int64_t apart = std::llabs(a - b);
            if (samples > 0 || apart <= kFrameIntervalMs) {
                worst = std::max(worst, apart);
                withinInterval += apart <= kFrameIntervalMs ? 1 : 0;
                ++samples;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(samples, 40) << "in step for more than a second of sampling";
    EXPECT_GE(withinInterval * 10, samples * 9) << withinInterval << " of " << samples;
    EXPECT_LT(worst, 500) << "never as far apart as the two starts were";
    EXPECT_GT(first.recorder.pictures, 90) << "the first port played on to near the end";
}

TEST(KinetraSyncGroup, GroupValuesAreChecked)
{
    ScopedPort port;
    EXPECT_EQ(Kntr4_SetSycGroup(port.get(), 0), 1);
    EXPECT_EQ(Kntr4_SetSycGroup(port.get(), -1), 1);
    EXPECT_EQ(Kntr4_SetSycGroup(port.get(), -2), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
}

}  // namespace
