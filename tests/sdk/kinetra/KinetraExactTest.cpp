// Exact pictures on the numbered clips: locating a picture and stepping both ways show the picture
// whose number the layer reports, for each codec and container, after play at any speed. The
// number burned into each picture tells which one is on the surface.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "BurnedNumber.h"
#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "LibavLogCapture.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "WaitUntil.h"

namespace {

using kinetra_test::BurnedNumber;
using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;
using kinetra_test::WaitUntil;

constexpr uint32_t kPictures = 75;  // three seconds at 25 a second, a key picture each second

// A speed as the play window sets it: each level up also drops B pictures, as the window does
// for fast play; down to normal and below keeps them.
void ApplySpeed(int32_t port, int level)
{
    for (int i = 0; i < level; ++i) {
        ASSERT_NE(Kntr4_Fast(port), 0);
    }
    for (int i = 0; i > level; --i) {
        ASSERT_NE(Kntr4_Slow(port), 0);
    }
    ASSERT_NE(Kntr4_ThrowBFrameNum(port, level > 0 ? 2 : 0), 0);
}

class KinetraExact : public ::testing::TestWithParam<std::tuple<const char*, int>> {
protected:
    void SetUp() override
    {
        ASSERT_GE(port.get(), 0);
        recorder.Attach(port.get());
        recorder.checkNumbers = true;
        const std::string path = testenv::Fixture(std::get<0>(GetParam()));
        ASSERT_NE(Kntr4_OpenFile(port.get(), path.c_str()), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
        ASSERT_EQ(Kntr4_GetFileTotalFrames(port.get()), kPictures);
        ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 0; }));
        ApplySpeed(port.get(), std::get<1>(GetParam()));
        // Some pictures played at that speed before the pause.
        const int played = recorder.pictures;
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures >= played + 4; }));
        ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    }

    // Every picture handed to the decode callback, whatever the test did, carried its own number.
    void TearDown() override
    {
        EXPECT_EQ(recorder.misnumbered, 0)
            << "the decode callback gave picture " << recorder.misnumberedBurned << " the number "
            << recorder.misnumberedFrameNum;
    }

    // The layer reports `number` as current and the surface shows that picture.
    ::testing::AssertionResult Shows(uint32_t number)
    {
        const uint32_t current = Kntr4_GetCurrentFrameNum(port.get());
        const uint32_t decoded = recorder.lastFrameNum;
        int shown = -1;
        WaitUntil([&] {
            shown = BurnedNumber(surface.Picture());
            return shown == static_cast<int>(number);
        });
        if (current == number && decoded == number && shown == static_cast<int>(number)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "wanted " << number << ", current " << current << ", decode callback " << decoded
               << ", shown " << shown;
    }

    TestSurface surface;
    CallbackRecorder recorder;
    ScopedPort port;
};

TEST_P(KinetraExact, LocateShowsTheNamedPicture)
{
    // The first, a middle and the last picture, then back to a picture before a key picture.
    for (uint32_t target : {0u, 37u, kPictures - 1, 24u, 25u}) {
        ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), target), 0)
            << target << " error " << Kntr4_GetLastError(port.get());
        ASSERT_TRUE(Shows(target)) << "locate";
    }
}

TEST_P(KinetraExact, StepsCrossAKeyPictureOneByOne)
{
    ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), 22), 0) << Kntr4_GetLastError(port.get());
    for (uint32_t expected = 23; expected <= 27; ++expected) {
        ASSERT_NE(Kntr4_OneByOne(port.get()), 0) << expected;
        ASSERT_TRUE(Shows(expected)) << "step forward";
    }
    ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), 52), 0) << Kntr4_GetLastError(port.get());
    for (uint32_t expected = 51; expected >= 47; --expected) {
        ASSERT_NE(Kntr4_OneByOneBack(port.get()), 0)
            << expected << " error " << Kntr4_GetLastError(port.get());
        ASSERT_TRUE(Shows(expected)) << "step back";
    }
}

// Play fetches the next picture before it is due; it may not show after a pause, a step or a
// locate, and play goes on from the picture shown. Fast play drops B pictures, only those no
// other picture refers to; the pictures after each dropped one keep their own numbers, and a
// pause shows the picture it reports.
TEST_P(KinetraExact, PlayGoesOnFromThePictureShown)
{
    const uint32_t paused = Kntr4_GetCurrentFrameNum(port.get());
    ASSERT_TRUE(Shows(paused)) << "paused";
    ASSERT_NE(Kntr4_OneByOne(port.get()), 0);
    ASSERT_TRUE(Shows(paused + 1)) << "step forward from a pause";
    ASSERT_NE(Kntr4_OneByOneBack(port.get()), 0);
    ASSERT_NE(Kntr4_OneByOneBack(port.get()), 0);
    ASSERT_TRUE(Shows(paused - 1)) << "step back from a pause";
    constexpr uint32_t kLocated = 37;
    ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), kLocated), 0) << Kntr4_GetLastError(port.get());
    ASSERT_TRUE(Shows(kLocated)) << "locate";
    recorder.lowestFrameNum = UINT32_MAX;
    const int before = recorder.pictures;
    const LibavLogCapture decoderErrors(AV_LOG_ERROR);
    ASSERT_NE(Kntr4_Pause(port.get(), 0), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.lastFrameNum >= kLocated + 14; }));
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    // Fast play may pass over the B pictures right after the located one.
    EXPECT_GT(recorder.lowestFrameNum, kLocated);
    EXPECT_LE(recorder.lowestFrameNum, kLocated + 3);
    // A dropped picture that others refer to leaves them decoded from a missing reference.
    EXPECT_EQ(LibavLogCapture::Text(), "");
    if (std::get<1>(GetParam()) > 0) {
        const auto span = static_cast<int>(recorder.lastFrameNum - recorder.lowestFrameNum + 1);
        EXPECT_LT(recorder.pictures - before, span) << "fast play dropped no picture";
    }
    ASSERT_TRUE(Shows(Kntr4_GetCurrentFrameNum(port.get()))) << "paused while playing on";
}

// Speeds: 0 normal, 1 twice as fast, -1 half as fast.
INSTANTIATE_TEST_SUITE_P(
    CodecsContainersSpeeds, KinetraExact,
    ::testing::Combine(::testing::Values("numbered_h264.mp4", "numbered_h264.ts",
                                         "numbered_h264.ps", "numbered_h264.rec",
                                         "numbered_h265.mp4", "numbered_h265.ts",
                                         "numbered_h265.ps", "numbered_h265.rec"),
                       ::testing::Values(0, 1, -1)),
    [](const auto& info) {
        std::string name = std::get<0>(info.param);
        for (char& c : name) {
            c = c == '.' ? '_' : c;
        }
        const int speed = std::get<1>(info.param);
        return name + (speed == 0 ? "_normal" : speed > 0 ? "_fast" : "_slow");
    });

}  // namespace
