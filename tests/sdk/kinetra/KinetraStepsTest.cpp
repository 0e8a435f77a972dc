// Steps in every container the player opens, with B pictures and without: each step, forward or
// back, shows the picture right after or right before the one shown, by the number burned into
// each picture, and the layer reports that number. The numbered clips are made at test time: three
// seconds of H.264 at 160x120, a key picture each second. AVI carries no presentation times, so
// its pictures come out of the decoder numbered only by the order they are shown in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <tuple>

#include "BurnedNumber.h"
#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "StampedClip.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "WaitUntil.h"
#include "fixtures/H264ClipArgs.h"

namespace {

using kinetra_test::BurnedNumber;
using kinetra_test::CallbackRecorder;
using kinetra_test::RunProgram;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;
using kinetra_test::WaitUntil;

constexpr uint32_t kPictures = 75;  // three seconds at 25 a second, a key picture each second

// The numbered clip in `container`, with two B pictures between references or none; its path,
// empty on failure.
std::string NumberedClip(const std::string& container, bool bPictures)
{
    const std::string base = ::testing::TempDir() + "kinetra_steps_" + std::to_string(getpid()) +
                             (bPictures ? "_b." : "_nob.");
    const std::string numbered =
        "color=c=gray:size=160x120:rate=25:duration=3,format=yuv420p,"
        "geq=lum='if(lt(Y,64),16+219*mod(floor(N/pow(2,floor(X/20))),2),X*255/W)':cb=128:cr=128";
    // Our recording is made from the program stream.
    const std::string muxed = container == "rec" ? "ps" : container;
    const std::string made = base + muxed;
    if (RunProgram(fixtures::H264ClipArgs({numbered, muxed, 25, bPictures}, made)) != 0) {
        return {};
    }
    if (container != "rec") {
        return made;
    }
    const std::string recording = base + "rec";
    const bool wrapped =
        RunProgram({testenv::BinDir() + "/make_recording", made, recording, "h264"}) == 0;
    std::remove(made.c_str());
    return wrapped ? recording : std::string();
}

class KinetraSteps : public ::testing::TestWithParam<std::tuple<std::string, bool>> {
protected:
    void SetUp() override
    {
        m_path = NumberedClip(std::get<0>(GetParam()), std::get<1>(GetParam()));
        ASSERT_FALSE(m_path.empty());
        ASSERT_GE(port.get(), 0);
        recorder.Attach(port.get());
        recorder.checkNumbers = true;
        ASSERT_NE(Kntr4_OpenFile(port.get(), m_path.c_str()), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
        ASSERT_EQ(Kntr4_GetFileTotalFrames(port.get()), kPictures);
        ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    }

    void TearDown() override
    {
        EXPECT_EQ(recorder.misnumbered, 0)
            << "the decode callback gave picture " << recorder.misnumberedBurned << " the number "
            << recorder.misnumberedFrameNum;
        Kntr4_Stop(port.get());
        Kntr4_CloseFile(port.get());
        std::remove(m_path.c_str());
    }

    // The picture the surface shows once it is the one the layer reports, and the layer's number.
    ::testing::AssertionResult Shows(uint32_t number)
    {
        int shown = -1;
        WaitUntil([&] {
            shown = BurnedNumber(surface.Picture());
            return shown == static_cast<int>(number);
        });
        const uint32_t current = Kntr4_GetCurrentFrameNum(port.get());
        if (current == number && shown == static_cast<int>(number)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "wanted " << number << ", current " << current << ", shown " << shown;
    }

    // One step each way of `moves` ('+' forward, '-' back) from the picture shown, each landing
    // next to the one before it.
    void Step(const std::string& moves, uint32_t& at)
    {
        for (const char move : moves) {
            const bool forward = move == '+';
            ASSERT_NE(forward ? Kntr4_OneByOne(port.get()) : Kntr4_OneByOneBack(port.get()), 0)
                << "error " << Kntr4_GetLastError(port.get());
            at = forward ? at + 1 : at - 1;
            ASSERT_TRUE(Shows(at)) << (forward ? "step forward" : "step back");
        }
    }

    std::string m_path;
    TestSurface surface;
    CallbackRecorder recorder;
    ScopedPort port;
};

// Paused in play as a user pauses, then forward, back and back again, on back past the key
// picture before; then the same around the other key pictures from a located picture.
TEST_P(KinetraSteps, EachStepLandsNextToThePictureShown)
{
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.lastFrameNum >= 28; }));
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    uint32_t at = Kntr4_GetCurrentFrameNum(port.get());
    ASSERT_TRUE(Shows(at)) << "paused";
    // Back past the key picture before, when play has not run on to the last one.
    const uint32_t pastKey = at + 1 < kPictures ? at % 25 + 2 : 0;
    ASSERT_NO_FATAL_FAILURE(
        Step(std::string(pastKey > 0 ? "+--" : "-") + std::string(pastKey, '-') + "+++", at));
    for (const uint32_t located : {23u, 52u}) {
        ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), located), 0)
            << Kntr4_GetLastError(port.get());
        at = located;
        ASSERT_TRUE(Shows(at)) << "locate";
        ASSERT_NO_FATAL_FAILURE(Step(located < 25 ? "+++++-----" : "-----+++++", at));
    }
}

INSTANTIATE_TEST_SUITE_P(ContainersBPictures, KinetraSteps,
                         ::testing::Combine(::testing::Values<std::string>("mp4", "mov", "mkv",
                                                                           "flv", "avi", "ps", "ts",
                                                                           "rec"),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param) ? "_b_pictures" : "_no_b_pictures");
                         });

}  // namespace
