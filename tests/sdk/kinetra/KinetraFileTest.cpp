// Files of every container through a port: opening, length, picture size, play to the end, the
// decode, display, file-index and file-end callbacks.
#include <gtest/gtest.h>

#include <string>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;

struct FileCase {
    const char* name;
    bool hasAudio;
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class KinetraFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(KinetraFile, OpensWithLengthThenPlaysToTheEnd)
{
    const std::string path = testenv::Fixture(GetParam().name);
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_GE(port.get(), 0);
    recorder.Attach(port.get());
    ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_FILE), 1);
    ASSERT_NE(Kntr4_OpenFile(port.get(), path.c_str()), 0) << Kntr4_GetLastError(port.get());

    // Known before play: the fixtures are four seconds of 320x240.
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 4u);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_NE(Kntr4_GetPictureSize(port.get(), &width, &height), 0);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 100u);

    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Kntr4_Fast(port.get()), 0);
    }
    EXPECT_EQ(Kntr4_Fast(port.get()), 0) << "x16 is the fastest";
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_ORDER));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));

    EXPECT_EQ(recorder.pictures, 100);
    EXPECT_EQ(recorder.displays, 100);
    EXPECT_TRUE(recorder.displaySizeMatches);
    EXPECT_EQ(recorder.lastWidth, 320);
    EXPECT_EQ(recorder.lastFrameNum, 99u);
    EXPECT_EQ(Kntr4_GetCurrentFrameNum(port.get()), 99u);
    EXPECT_GE(Kntr4_GetPlayedTimeEx(port.get()), 3900u);
    EXPECT_EQ(recorder.audioBlocks > 0, GetParam().hasAudio);
    EXPECT_EQ(recorder.fileEnds, 1);
    EXPECT_EQ(recorder.runTimeReports, 0);

    // Stop keeps the file open: play starts again from the start.
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    const int before = recorder.pictures;
    recorder.lowestFrameNum = UINT32_MAX;
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > before; }));
    EXPECT_EQ(recorder.lowestFrameNum, 0u);
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    EXPECT_NE(Kntr4_CloseFile(port.get()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, KinetraFile,
    ::testing::Values(FileCase{"recording_h264.rec", false}, FileCase{"h264.ps", false},
                      FileCase{"h264.ts", false}, FileCase{"h265.ps", false},
                      FileCase{"h264_aac.mp4", true}, FileCase{"h264_ulaw.mov", true},
                      FileCase{"h264_alaw.mkv", true}, FileCase{"mjpeg.avi", false},
                      FileCase{"h264.flv", false}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == '.') {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
