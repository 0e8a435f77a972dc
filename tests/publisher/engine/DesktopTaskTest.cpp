// The desktop of an Xvfb display published over HLS and pulled by ffmpeg; pause, resume and end;
// a display that cannot be captured.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestKit.h"
#include "engine/CThreadDesktop.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;

namespace {

// A desktop task names no source.
struct DesktopTask : Task<CThreadDesktop> {
    DesktopTask() : Task<CThreadDesktop>("", mediaprobe::RVH_PUBLISH_HLS) {}
};

class DesktopTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

TEST_F(DesktopTaskTest, DesktopIsPublishedOverHlsPausedAndResumed)
{
    const XvfbDisplay xvfb("1280x720");
    ASSERT_FALSE(xvfb.Name().empty());
    qputenv("DISPLAY", QByteArray::fromStdString(xvfb.Name()));
    {
        DesktopTask task;
        ASSERT_TRUE(task.started);
        ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
        EXPECT_EQ(PullFrames(mediaprobe::RVH_PUBLISH_HLS, 2, task.name, 25).size(), 25U);

        ASSERT_TRUE(task.PauseAndResume()) << task.events->Text();
        EXPECT_FALSE(task.thread->isFinished());
        EXPECT_EQ(PullFrames(mediaprobe::RVH_PUBLISH_HLS, 2, task.name, 25).size(), 25U);
        EXPECT_FALSE(task.events->Has("state:1")) << task.events->Text();
        EXPECT_TRUE(task.End());
    }
}

// No display to capture: the encoder cannot start; the task says so, never reports publishing,
// and still ends when asked.
TEST_F(DesktopTaskTest, EncoderThatCannotStartReportsCode35)
{
    const QByteArray saved = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":59999");
    DesktopTask task;
    ASSERT_TRUE(task.started);
    ASSERT_TRUE(task.events->WaitFor("state:1")) << task.events->Text();
    EXPECT_EQ(task.events->Events().front(), "det:35") << task.events->Text();
    EXPECT_TRUE(task.End()) << task.events->Text();
    EXPECT_FALSE(task.events->Has("state:0")) << task.events->Text();
    qputenv("DISPLAY", saved);
}

}  // namespace
