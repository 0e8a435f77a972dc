// Play control on a file: pause, seek by frame and by time, stepping both ways, speed levels,
// backward play, the recorder time of the shown picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "ProgramStreamEdits.h"
#include "StampedClip.h"
#include "TestEnv.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::StampedCopy;

// A port with a fixture open, its index built and play started paced, decode only.
class KinetraControl : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_GE(port.get(), 0);
        recorder.Attach(port.get());
        const std::string path = testenv::Fixture(GetParam());
        ASSERT_NE(Kntr4_OpenFile(port.get(), path.c_str()), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
        ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 0; }));
    }

    uint32_t Current() { return Kntr4_GetCurrentFrameNum(port.get()); }

    CallbackRecorder recorder;
    ScopedPort port;
};

TEST_P(KinetraControl, PauseHoldsThePicture)
{
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    const uint32_t frame = Current();
    const int shown = recorder.pictures;
    EXPECT_FALSE(recorder.WaitFor([&] { return recorder.pictures > shown; },
                                  std::chrono::milliseconds(200)));
    EXPECT_EQ(Current(), frame);
    ASSERT_NE(Kntr4_Pause(port.get(), 0), 0);
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures > shown; }));
}

TEST_P(KinetraControl, SeekToFrameThenStepBackToTheStart)
{
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    for (uint32_t target : {37u, 99u, 0u, 50u, 26u}) {
        ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), target), 0) << target;
        EXPECT_EQ(Current(), target);
        EXPECT_EQ(recorder.lastFrameNum, target) << "the decode callback saw the picture";
        EXPECT_NEAR(Kntr4_GetPlayedTimeEx(port.get()), target * 40.0, 1.0);
    }
    EXPECT_EQ(Kntr4_SetCurrentFrameNum(port.get(), 100), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));

    for (int expected = 25; expected >= 0; --expected) {
        ASSERT_NE(Kntr4_OneByOneBack(port.get()), 0) << expected;
        ASSERT_EQ(Current(), static_cast<uint32_t>(expected));
        ASSERT_EQ(recorder.lastFrameNum, static_cast<uint32_t>(expected));
    }
    EXPECT_EQ(Kntr4_OneByOneBack(port.get()), 0) << "nothing before frame 0";
    for (uint32_t expected = 1; expected <= 30; ++expected) {
        ASSERT_NE(Kntr4_OneByOne(port.get()), 0) << expected;
        ASSERT_EQ(Current(), expected);
    }
}

TEST_P(KinetraControl, SeekByTime)
{
    struct Case {
        uint32_t ms;
        uint32_t frame;
    };
    for (const Case& c : {Case{2000, 50}, Case{0, 0}, Case{3990, 99}, Case{1010, 25}}) {
        ASSERT_NE(Kntr4_SetPlayedTimeEx(port.get(), c.ms), 0) << c.ms;
        ASSERT_TRUE(recorder.WaitFor([&] { return Current() >= c.frame; }));
        EXPECT_LE(Current(), c.frame + 3) << c.ms;
    }
    EXPECT_EQ(Kntr4_SetPlayedTimeEx(port.get(), 60000), 0) << "past the end";
}

TEST_P(KinetraControl, SpeedLevelsFromSixteenthToSixteenFold)
{
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(Kntr4_Slow(port.get()), 0);
    }
    EXPECT_EQ(Kntr4_Slow(port.get()), 0) << "/16 is the slowest";
    // At /16 the picture moves on by a sixteenth of the time that passes, give or take the
    // pictures on either side: a load that delays play only makes the step smaller.
    using Clock = std::chrono::steady_clock;
    const auto msSince = [](Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    };
    const Clock::time_point slowStart = Clock::now();
    const uint32_t from = Kntr4_GetPlayedTimeEx(port.get());
    // A window to measure in: the bound below scales with the time that really passed.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const uint32_t slowPlayed = Kntr4_GetPlayedTimeEx(port.get()) - from;
    EXPECT_LE(slowPlayed, msSince(slowStart) / 16 + 2 * 40) << "played at /16";
    // Play brings the speed back to normal, and x16 plays the rest (about 4 s at normal speed)
    // far faster than that, even with the decoding slowed by a loaded machine.
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(Kntr4_Fast(port.get()), 0);
    }
    const Clock::time_point fastStart = Clock::now();
    const uint32_t fastFrom = Kntr4_GetPlayedTimeEx(port.get());
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));
    EXPECT_GT(Kntr4_GetPlayedTimeEx(port.get()) - fastFrom, 2 * msSince(fastStart))
        << "played at x16";
}

TEST_P(KinetraControl, BackwardPlayReachesTheStart)
{
    ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), 60), 0);
    ASSERT_NE(Kntr4_ReversePlay(port.get()), 0);
    for (int i = 0; i < 4; ++i) {
        Kntr4_Fast(port.get());
    }
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));
    EXPECT_EQ(Current(), 0u);
    // Forward again from there.
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    EXPECT_TRUE(recorder.WaitFor([&] { return Current() > 2; }));
}

TEST_P(KinetraControl, StopEndsTheCallbacks)
{
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    const int shown = recorder.pictures;
    EXPECT_FALSE(recorder.WaitFor([&] { return recorder.pictures > shown; },
                                  std::chrono::milliseconds(150)));
    EXPECT_EQ(Kntr4_Pause(port.get(), 1), 0) << "nothing plays after a stop";
    EXPECT_NE(Kntr4_GetFileTime(port.get()), 0u) << "the file stays open";
    // Backward play from a stop starts at the last picture.
    ASSERT_NE(Kntr4_ReversePlay(port.get()), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > shown; }));
    EXPECT_GE(Current(), 90u);
}

INSTANTIATE_TEST_SUITE_P(Files, KinetraControl,
                         ::testing::Values("recording_h264.rec", "h264.ts", "h264_aac.mp4",
                                           "h264_alaw.mkv", "h264.flv"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.')) + "_" +
                                    name.substr(name.find('.') + 1);
                         });

// Opens `path` on `port` with `recorder` attached, waits for its index, starts play and pauses it.
void OpenPaused(int32_t port, CallbackRecorder& recorder, const std::string& path)
{
    recorder.Attach(port);
    ASSERT_NE(Kntr4_OpenFile(port, path.c_str()), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    ASSERT_NE(Kntr4_Play(port, nullptr), 0);
    ASSERT_NE(Kntr4_Pause(port, 1), 0);
}

// A file of this process's own in the test's folder: the same tests of another build may run at
// the same time.
std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Encodes the lavfi video `source` as H.264 with B pictures into `path`, in `format`; `extra` comes
// before the output.
bool EncodeClip(const std::string& path, const std::string& source, const std::string& format,
                const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {
        "ffmpeg",   "-hide_banner", "-loglevel", "error", "-nostdin", "-y",      "-f",
        "lavfi",    "-i",           source,      "-c:v",  "libx264",  "-preset", "veryfast",
        "-pix_fmt", "yuv420p",      "-g",        "25",    "-bf",      "2",       "-threads",
        "1"};
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-f", format, path});
    return kinetra_test::RunProgram(args) == 0;
}

// A program stream packs small pictures several to a packet, and a picture that starts inside one
// carries no time stamp; a recorder may lose the stamps of its last packets too. The container's
// length then ends at the last stamp the file holds; the length and a seek to the last picture
// count every picture after it.
TEST(KinetraProgramStreamEnd, TheLastPictureIsReachedByTime)
{
    const std::string path = TempPath("kinetra_end.ps");
    ASSERT_TRUE(EncodeClip(path, "testsrc2=size=320x240:rate=25:duration=4", "mpeg"));
    constexpr size_t kStripped = 12;
    ASSERT_TRUE(kinetra_test::EditVideoPackets(
        path, 2 * kStripped, [](std::vector<uint8_t>& ps, const std::vector<size_t>& video) {
            for (size_t k = video.size() - kStripped; k < video.size(); ++k) {
                kinetra_test::StripStamps(ps, video[k]);
            }
        }));
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_NO_FATAL_FAILURE(OpenPaused(port.get(), recorder, path));
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 100u);
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 4u);
    ASSERT_NE(Kntr4_SetPlayedTimeEx(port.get(), 3990), 0);
    EXPECT_TRUE(recorder.WaitFor([&] { return Kntr4_GetCurrentFrameNum(port.get()) == 99; }))
        << Kntr4_GetCurrentFrameNum(port.get());
    std::filesystem::remove(path);
}

// A camera that lowers its frame rate: 2 s at 10 pictures a second, then 3 s at 25, with the
// stream's header naming the first rate. Each stretch lasts its own time.
TEST(KinetraLength, EachPictureCountsAtItsOwnRate)
{
    for (const char* format : {"mpeg", "mpegts", "mp4"}) {
        SCOPED_TRACE(format);
        const std::string path = TempPath(std::string("kinetra_vfr.") + format);
        ASSERT_TRUE(EncodeClip(path,
                               "testsrc2=size=160x120:rate=10:duration=2[a];"
                               "testsrc2=size=160x120:rate=25:duration=3[b];"
                               "[a][b]concat=n=2:v=1:a=0,settb=1/1000",
                               format,
                               {"-fps_mode", "passthrough", "-enc_time_base", "1/1000", "-bsf:v",
                                "h264_metadata=tick_rate=20"}));
        CallbackRecorder recorder;
        ScopedPort port;
        ASSERT_NO_FATAL_FAILURE(OpenPaused(port.get(), recorder, path));
        EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 95u);
        EXPECT_EQ(Kntr4_GetFileTime(port.get()), 5u);
        std::filesystem::remove(path);
    }
}

// A camera that changes its frame rate: 400 numbered pictures at 10 a second, then 500 at 25, the
// header naming the first rate, a key picture every 30. A time names the picture shown then, and a
// key picture's time is its own, by the pictures' own stamps.
TEST(KinetraVariableRate, ATimeNamesThePictureShownThen)
{
    struct Seek {
        uint32_t ms;
        uint32_t number;
    };
    for (const char* file : {"vfr_numbered.mp4", "vfr_numbered.ts", "vfr_numbered.ps"}) {
        SCOPED_TRACE(file);
        CallbackRecorder recorder;
        ScopedPort port;
        ASSERT_NO_FATAL_FAILURE(OpenPaused(port.get(), recorder, testenv::Fixture(file)));
        EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 900u);
        EXPECT_EQ(Kntr4_GetFileTime(port.get()), 60u);
        for (const Seek& seek : {Seek{15000, 150}, Seek{30000, 300}, Seek{45000, 525},
                                 Seek{45030, 525}, Seek{59960, 899}}) {
            SCOPED_TRACE(seek.ms);
            ASSERT_NE(Kntr4_SetPlayedTimeEx(port.get(), seek.ms), 0);
            EXPECT_EQ(Kntr4_GetCurrentFrameNum(port.get()), seek.number);
            EXPECT_EQ(Kntr4_GetPlayedTimeEx(port.get()), seek.ms / 40 * 40);
        }
        KNTR4_KEYFRAME_POS pos{};
        ASSERT_NE(Kntr4_GetKeyFramePos(port.get(), 45000, KNTR4_BY_FRAMETIME, &pos), 0);
        EXPECT_EQ(pos.nFrameNum, 510u);
        EXPECT_EQ(pos.nFrameTime, 44400u);
    }
}

// One damaged byte in the header of a program stream packet: the byte an MPEG-2 header gives its
// length in, which in this stream's MPEG-1 header is part of the time stamp, moving one picture's
// stamp 46 s on. The length still counts the pictures, and fast play does not wait out the jump
// (at x16 that took 15 s for a clip that plays out in well under one).
TEST(KinetraProgramStreamDamage, AJumpedStampKeepsTheLengthAndThePace)
{
    const std::string path = TempPath("kinetra_damaged.ps");
    ASSERT_TRUE(EncodeClip(path, "testsrc2=size=160x120:rate=25:duration=3", "mpeg"));
    ASSERT_TRUE(kinetra_test::EditVideoPackets(
        path, 4, [](std::vector<uint8_t>& ps, const std::vector<size_t>& video) {
            ps[video[video.size() / 2] + 8] ^= 0x80;
        }));
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_NO_FATAL_FAILURE(OpenPaused(port.get(), recorder, path));
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 3u);
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 75u);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Kntr4_Fast(port.get()), 0);
    }
    ASSERT_NE(Kntr4_Pause(port.get(), 0), 0);
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(6)))
        << "at picture " << Kntr4_GetCurrentFrameNum(port.get());
    std::filesystem::remove(path);
}

// The recorder time is the container's creation time plus the picture's time stamp.
TEST(KinetraRecorderTime, CreationTimePlusStamp)
{
    // A zone half an hour off the hour, so that the local time shown is not the stored one.
    ASSERT_EQ(setenv("TZ", "XST-5:30", 1), 0);
    tzset();
    const std::string dir = ::testing::TempDir() + "/kinetra_time";
    std::filesystem::create_directories(dir);
    const std::string stamped = dir + "/stamped.mp4";
    ASSERT_TRUE(StampedCopy(stamped, "2024-05-06T07:08:09Z"));

    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_NO_FATAL_FAILURE(OpenPaused(port.get(), recorder, stamped));
    KNTR4_SYSTEM_TIME time{};
    // 2024-05-06 07:08:09 UTC plus the picture's 40 ms steps, in local time.
    for (uint32_t frame : {0u, 30u, 55u, 99u}) {
        ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), frame), 0) << frame;
        ASSERT_NE(Kntr4_GetSystemTime(port.get(), &time), 0) << frame;
        const int64_t expectedMs = int64_t{1714979289000} + frame * 40;
        const std::time_t expected = static_cast<std::time_t>(expectedMs / 1000);
        std::tm local{};
        ASSERT_NE(localtime_r(&expected, &local), nullptr);
        EXPECT_EQ(time.dwYear, local.tm_year + 1900) << frame;
        EXPECT_EQ(time.dwMon, local.tm_mon + 1) << frame;
        EXPECT_EQ(time.dwDay, local.tm_mday) << frame;
        EXPECT_EQ(time.dwHour, local.tm_hour) << frame;
        EXPECT_EQ(time.dwMin, local.tm_min) << frame;
        EXPECT_EQ(time.dwSec, local.tm_sec) << frame;
        EXPECT_EQ(time.dwMs, expectedMs % 1000) << frame;
    }

    // Without a creation time there is no recorder time.
    ScopedPort plain;
    ASSERT_NE(Kntr4_OpenFile(plain.get(), testenv::Fixture("h264.flv").c_str()), 0);
    EXPECT_EQ(Kntr4_GetSystemTime(plain.get(), &time), 0);
    EXPECT_EQ(Kntr4_GetLastError(plain.get()), static_cast<uint32_t>(KNTR4_ERR_NO_TIME));
}

// Our recordings carry the recorder time of each key picture in their metadata; the pictures in
// between count on from it by their time stamps.
TEST(KinetraRecorderTime, FromTheRecordingsMetadata)
{
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_NO_FATAL_FAILURE(
        OpenPaused(port.get(), recorder, testenv::Fixture("recording_h264_ext.rec")));
    auto msAt = [&](uint32_t frame, KNTR4_SYSTEM_TIME& time) {
        EXPECT_NE(Kntr4_SetCurrentFrameNum(port.get(), frame), 0);
        EXPECT_NE(Kntr4_GetSystemTime(port.get(), &time), 0);
        return ((time.dwHour * 60 + time.dwMin) * 60 + time.dwSec) * 1000 + time.dwMs;
    };
    KNTR4_SYSTEM_TIME first{};
    KNTR4_SYSTEM_TIME later{};
    const int start = msAt(0, first);
    EXPECT_EQ(first.dwYear, 2024);
    EXPECT_EQ(first.dwMon, 5);
    EXPECT_EQ(first.dwDay, 6);
    EXPECT_EQ(first.dwHour, 7);
    EXPECT_EQ(first.dwMin, 8);
    EXPECT_GE(first.dwSec, 9);
    for (uint32_t frame : {30u, 55u, 99u}) {
        EXPECT_EQ(msAt(frame, later) - start, static_cast<int>(frame * 40)) << frame;
    }
}

}  // namespace

// A control call made by a callback on the port's own play thread would wait for that thread: it
// is refused with the order code, and play goes on.
TEST(KinetraOwnThread, ControlCallsFromTheCallbackThreadAreRefused)
{
    struct Calls {
        bool made = false;                              // play thread only
        std::vector<std::pair<int, uint32_t>> results;  // result and last error of each call
        std::promise<void> done;
    };
    auto onDecode = [](int32_t port, char*, int32_t, KNTR4_FRAME_INFO* info, void* user, int32_t) {
        auto* calls = static_cast<Calls*>(user);
        if (info->nType != KNTR4_T_I420 || calls->made) {
            return;
        }
        calls->made = true;
        for (int (*call)(int32_t) :
             {&Kntr4_Stop, &Kntr4_CloseFile, &Kntr4_OneByOne, &Kntr4_FreePort}) {
            const int result = call(port);
            calls->results.emplace_back(result, Kntr4_GetLastError(port));
        }
        calls->done.set_value();
    };
    Calls calls;
    ScopedPort port;
    ASSERT_EQ(Kntr4_SetDecCallBackExMend(port.get(), onDecode, nullptr, 0, &calls), 1);
    ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture("h264.ts").c_str()), 0);
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    ASSERT_EQ(calls.done.get_future().wait_for(std::chrono::seconds(10)),
              std::future_status::ready);
    ASSERT_EQ(calls.results.size(), 4u);
    for (const auto& [result, error] : calls.results) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(error, static_cast<uint32_t>(KNTR4_ERR_ORDER));
    }
    EXPECT_EQ(Kntr4_Stop(port.get()), 1) << "the port still plays and stops from another thread";
}
