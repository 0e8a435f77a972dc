// A file still being written, through a port, in each container a recorder writes: the writer is
// the test, which adds the rest of a numbered clip while the port is paused or playing. The count,
// the length, a seek into the new part and play follow the file to its newest picture.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <unistd.h>

#include "BurnedNumber.h"
#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "WaitUntil.h"
#include "fixtures/GrowingFile.h"

namespace {

using fixtures::GrowingFile;
using kinetra_test::BurnedNumber;
using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;
using kinetra_test::WaitUntil;

constexpr uint32_t kPictures = 75;  // the numbered clips: three seconds at 25 a second
constexpr double kWrittenAtOpen = 0.4;

class KinetraGrowing : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_GE(port.get(), 0);
        ASSERT_TRUE(file.WriteUpTo(kWrittenAtOpen));
        recorder.Attach(port.get());
        recorder.checkNumbers = true;
        ASSERT_NE(Kntr4_OpenFile(port.get(), file.Path().c_str()), 0);
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
        openedCount = Kntr4_GetFileTotalFrames(port.get());
        ASSERT_GT(openedCount, 10u);
        ASSERT_LT(openedCount, kPictures / 2);
    }

    void TearDown() override
    {
        EXPECT_EQ(recorder.misnumbered, 0)
            << "the decode callback gave picture " << recorder.misnumberedBurned << " the number "
            << recorder.misnumberedFrameNum;
    }

    // Once the writer is done, the port counts every picture and the clip's three seconds.
    void ExpectTheWholeFile()
    {
        EXPECT_TRUE(WaitUntil([&] { return Kntr4_GetFileTotalFrames(port.get()) == kPictures; }))
            << Kntr4_GetFileTotalFrames(port.get()) << " pictures, " << openedCount << " at open";
        EXPECT_EQ(Kntr4_GetFileTime(port.get()), 3u);
    }

    // A seek lands on `number` and the surface shows it.
    void ExpectSeekShows(uint32_t number)
    {
        ASSERT_NE(Kntr4_SetCurrentFrameNum(port.get(), number), 0)
            << Kntr4_GetLastError(port.get());
        EXPECT_EQ(Kntr4_GetCurrentFrameNum(port.get()), number);
        EXPECT_TRUE(WaitUntil([&] { return BurnedNumber(surface.Picture()) == int(number); }))
            << "shows " << BurnedNumber(surface.Picture());
    }

    GrowingFile file{testenv::Fixture(GetParam()),
                     ::testing::TempDir() + std::to_string(getpid()) + "_growing_" + GetParam()};
    CallbackRecorder recorder;
    TestSurface surface;
    ScopedPort port;
    uint32_t openedCount = 0;
};

// Paused right after opening, as an investigator opens the newest recording: the rest is written,
// play goes on from the paused picture to the newest one and ends there, and the new part is
// reached by a seek.
TEST_P(KinetraGrowing, PausedAtOpenPlaysOnToTheNewestPicture)
{
    ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 0; }));
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    const uint32_t paused = Kntr4_GetCurrentFrameNum(port.get());
    ASSERT_TRUE(file.WriteAll());
    ExpectTheWholeFile();

    recorder.lowestFrameNum = UINT32_MAX;
    ASSERT_NE(Kntr4_Fast(port.get()), 0);
    ASSERT_NE(Kntr4_Pause(port.get(), 0), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(30)));
    EXPECT_GT(recorder.lowestFrameNum, paused);
    EXPECT_EQ(recorder.lastFrameNum, kPictures - 1);
    EXPECT_EQ(Kntr4_GetCurrentFrameNum(port.get()), kPictures - 1);
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    ExpectSeekShows(kPictures - 8);
}

// Written on in pieces while it plays, then paused: seeks into the part written last and into the
// first part written after the opening land on their pictures.
TEST_P(KinetraGrowing, AppendedWhilePlayingSeeksIntoTheNewPart)
{
    ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    for (double written = kWrittenAtOpen + 0.15; written < 1.0; written += 0.15) {
        const int shown = recorder.pictures;
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > shown; }));
        ASSERT_TRUE(file.WriteUpTo(written));
    }
    ASSERT_TRUE(file.WriteAll());
    ExpectTheWholeFile();
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    ExpectSeekShows(kPictures - 3);
    ExpectSeekShows(openedCount + 5);
}

// Play reached the end the file had, and the writer added the rest since: play goes on with the
// new pictures instead of starting the file again.
TEST_P(KinetraGrowing, PlayFromTheEndGoesOnWithTheNewPictures)
{
    // The writer stopped inside a picture: what the decoder makes of that last piece is no
    // picture of the clip.
    recorder.checkNumbers = false;
    ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    ASSERT_NE(Kntr4_Fast(port.get()), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(30)));
    const uint32_t end = Kntr4_GetCurrentFrameNum(port.get());
    ASSERT_TRUE(file.WriteAll());
    ExpectTheWholeFile();

    recorder.lowestFrameNum = UINT32_MAX;
    recorder.checkNumbers = true;
    ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(recorder.lowestFrameNum, end + 1);
    EXPECT_EQ(recorder.lastFrameNum, kPictures - 1);
}

INSTANTIATE_TEST_SUITE_P(Containers, KinetraGrowing,
                         ::testing::Values("numbered_h264.ts", "numbered_h264.ps",
                                           "numbered_h264.rec"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

}  // namespace
