// The sync group: a recording started on a second port a second after the first plays in step
// with it by recorder time once both are in group 0, both for our recordings (recorder time in
// their metadata) and for files stamped only by their container's creation time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "StampedClip.h"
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
    explicit GroupMember(const std::string& path)
    {
        recorder.Attach(port.get());
        EXPECT_NE(Kntr4_OpenFile(port.get(), path.c_str()), 0);
        EXPECT_EQ(Kntr4_SetSycGroup(port.get(), 0), 1);
    }
    CallbackRecorder recorder;
    ScopedPort port;
};

// Samples the two shown pictures' recorder times for up to `span`, until one of the members ends,
// and checks that they stay in step. A sample counts only when neither picture changed while both
// were read, so that the two were on show together; sampling starts at the first sample within
// `step`, after the catch-up. A loaded machine may hold a port's thread back now and then, so a few
// samples may lag by more, though never by `apartBefore`, how far apart the two were at the start.
void ExpectInStep(GroupMember& first, GroupMember& second, std::chrono::seconds span, int64_t step,
                  int64_t apartBefore)
{
    const auto deadline = std::chrono::steady_clock::now() + span;
    int samples = 0;
    int withinStep = 0;
    int64_t worst = 0;
    while (std::chrono::steady_clock::now() < deadline && first.recorder.fileEnds == 0 &&
           second.recorder.fileEnds == 0) {
        const int64_t a = RecorderMs(first.port.get());
        const int64_t b = RecorderMs(second.port.get());
        const bool stable = a == RecorderMs(first.port.get()) && b == RecorderMs(second.port.get());
        if (a >= 0 && b >= 0 && stable) {
            const int64_t apart = std::llabs(a - b);
            if (samples > 0 || apart <= step) {
                worst = std::max(worst, apart);
                withinStep += apart <= step ? 1 : 0;
                ++samples;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(samples, 40) << "in step for more than a second of sampling";
    EXPECT_GE(withinStep * 10, samples * 9) << withinStep << " of " << samples;
    EXPECT_LT(worst, apartBefore) << "never as far apart as the two starts were";
}

TEST(KinetraSyncGroup, MembersStayWithinOneFrameIntervalOfRecorderTime)
{
    GroupMember first(testenv::Fixture("recording_h264_ext.rec"));
    GroupMember second(testenv::Fixture("recording_h264_ext.rec"));
    ASSERT_NE(Kntr4_Play(first.port.get(), nullptr), 0);
    ASSERT_TRUE(first.recorder.WaitFor([&] { return first.recorder.pictures > 0; }));
    const int64_t start = RecorderMs(first.port.get());
    ASSERT_GT(start, 0);
    ASSERT_TRUE(first.recorder.WaitFor([&] { return first.recorder.pictures > 25; }));
    ASSERT_GT(RecorderMs(first.port.get()), start + 500) << "the first port is well ahead";
    ASSERT_NE(Kntr4_Play(second.port.get(), nullptr), 0);

    ExpectInStep(first, second, std::chrono::seconds(12), kFrameIntervalMs, 500);
    EXPECT_GT(first.recorder.pictures, 90) << "the first port played on to near the end";
}

// Two twelve-second copies whose creation times are five seconds apart: once the later one
// starts, the earlier one catches up to it and the two show the same recorder time.
TEST(KinetraSyncGroup, CreationTimeStampedFilesPlayInStep)
{
    const std::string dir = ::testing::TempDir() + "/kinetra_sync";
    std::filesystem::create_directories(dir);
    const std::string early = dir + "/early.mp4";
    const std::string late = dir + "/late.mp4";
    ASSERT_TRUE(kinetra_test::StampedCopy(early, "2024-03-04T05:06:07Z", 3));
    ASSERT_TRUE(kinetra_test::StampedCopy(late, "2024-03-04T05:06:12Z", 3));

    GroupMember first(early);
    GroupMember second(late);
    ASSERT_NE(Kntr4_Play(first.port.get(), nullptr), 0);
    ASSERT_TRUE(first.recorder.WaitFor([&] { return first.recorder.pictures > 0; }));
    const int64_t start = RecorderMs(first.port.get());
    ASSERT_GT(start, 0);
    ASSERT_NE(Kntr4_Play(second.port.get(), nullptr), 0);
    ASSERT_TRUE(second.recorder.WaitFor([&] { return second.recorder.pictures > 0; }));
    const int64_t lateStart = RecorderMs(second.port.get());
    ASSERT_GE(lateStart, start + 4000) << "the later copy starts five seconds later";

    // A few frame intervals: the earlier port shows the pictures of its catch-up at once.
    ExpectInStep(first, second, std::chrono::seconds(10), 3 * kFrameIntervalMs, 4000);
    EXPECT_GT(RecorderMs(first.port.get()), lateStart + 3000) << "both played on together";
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
