// Decoding options over a whole play: B pictures skipped, motion flow adding an interpolated
// picture between decoded ones; the overlay switches that are kept only.
#include <gtest/gtest.h>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;

// h264.ps: 100 pictures at 25 a second, 60 of them B pictures, 28 of which other B pictures refer
// to: skipping those would spoil the pictures that refer to them.
constexpr int kPictures = 100;
constexpr int kUnreferencedBPictures = 32;

struct PlayedToTheEnd {
    // Plays h264.ps without a surface after `configure` ran on the port.
    template <typename Configure>
    explicit PlayedToTheEnd(Configure configure)
    {
        recorder.Attach(port.get());
        configure(port.get());
        EXPECT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture("h264.ps").c_str()), 0);
        EXPECT_NE(Kntr4_Play(port.get(), nullptr), 0);
        ended = recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(14));
    }
    CallbackRecorder recorder;
    ScopedPort port;
    bool ended = false;
};

TEST(KinetraDecodeOptions, ThrowingBPicturesLeavesTheOthersWithTheirNumbers)
{
    PlayedToTheEnd play([](int32_t port) { ASSERT_EQ(Kntr4_ThrowBFrameNum(port, 1), 1); });
    ASSERT_TRUE(play.ended);
    EXPECT_EQ(play.recorder.pictures, kPictures - kUnreferencedBPictures);
    EXPECT_GE(play.recorder.lastFrameNum, static_cast<uint32_t>(kPictures - 4))
        << "numbers follow the time stamps, not the count";
}

TEST(KinetraDecodeOptions, MotionFlowShowsAPictureBetweenEachTwo)
{
    PlayedToTheEnd play([](int32_t port) { ASSERT_EQ(Kntr4_MotionFlow(port, 1), 1); });
    ASSERT_TRUE(play.ended);
    EXPECT_EQ(play.recorder.pictures, 2 * kPictures - 1);
    EXPECT_EQ(play.recorder.lastFrameNum, static_cast<uint32_t>(kPictures - 1));
}

TEST(KinetraDecodeOptions, MotionFlowOnTheGraphicsProcessorIsNotAvailable)
{
    ScopedPort port;
    EXPECT_EQ(Kntr4_MotionFlow(port.get(), 2), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_NOT_SUPPORTED));
    EXPECT_EQ(Kntr4_MotionFlow(port.get(), 3), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    EXPECT_EQ(Kntr4_MotionFlow(port.get(), 0), 1);
}

TEST(KinetraDecodeOptions, OverlaySwitchesTakeSingleKinds)
{
    ScopedPort port;
    const struct {
        int kind;
        int sub;
        bool accepted;
    } cases[] = {{1, 0, true},   {2, 0, true},  {32, 0, true}, {3, 0, false},  {0, 0, false},
                 {64, 0, false}, {32, 4, true}, {32, 1, true}, {32, 3, false}, {1, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.sub);
        const int result = c.sub == 0 ? Kntr4_RenderPrivateData(port.get(), c.kind, 0)
                                      : Kntr4_RenderPrivateDataEx(port.get(), c.kind, c.sub, 1);
        EXPECT_EQ(result, c.accepted ? 1 : 0);
    }
}

}  // namespace
