// The desktop of an Xvfb display published over HLS and pulled by ffmpeg; pause, resume and end;
// a display that cannot be captured.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "EngineTestKit.h"
#include "RunCommand.h"
#include "engine/CThreadDesktop.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;

namespace {

// A desktop task names no source.
struct DesktopTask : Task<CThreadDesktop> {
    explicit DesktopTask(int publishType = mediaprobe::RVH_PUBLISH_HLS)
        : Task<CThreadDesktop>("", publishType)
    {
    }
};

// The size of the pictures a player gets from a desktop task's RTSP point, as "<width>,<height>",
// asking again while the point cannot be played yet; empty when it never could.
std::string PulledPictureSize(const std::string& streamName)
{
    const std::string command =
        "timeout 60 ffprobe -v error -rtsp_transport tcp -select_streams v:0 -show_entries "
        "stream=width,height -of csv=p=0 '" +
        PullUrl(mediaprobe::RVH_PUBLISH_RTSP, mediaprobe::FILE_ITEM_DESKTOP, streamName) + "'";
    std::string size;
    WaitUntil(
        [&] {
            auto probed =
                std::async(std::launch::async, [command] { return testnet::RunCommand(command); });
            WaitUntil([&] {
                return probed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
            size = probed.get();
            size = size.substr(0, size.find('\n'));
            return !size.empty();
        },
        std::chrono::seconds(120));
    return size;
}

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

// The published picture is the size of the screen the task started on, with even sides within
// the encoder's bounds.
TEST_F(DesktopTaskTest, PublishedPictureFollowsTheScreenSize)
{
    const struct {
        const char* screen;
        const char* picture;
    } cases[] = {
        {"1600x900", "1600,900"},
        {"1365x767", "1364,766"},
        // Past the encoder's largest side, with the screen's shape.
        {"5120x1440", "4096,1152"},
    };
    const QByteArray saved = qgetenv("DISPLAY");
    for (const auto& c : cases) {
        const XvfbDisplay xvfb(c.screen);
        ASSERT_FALSE(xvfb.Name().empty()) << c.screen;
        qputenv("DISPLAY", QByteArray::fromStdString(xvfb.Name()));
        DesktopTask task(mediaprobe::RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started) << c.screen;
        ASSERT_TRUE(task.events->WaitFor("state:0")) << c.screen << ": " << task.events->Text();
        EXPECT_EQ(PulledPictureSize(task.name), c.picture) << c.screen;
        EXPECT_TRUE(task.End()) << c.screen;
    }
    qputenv("DISPLAY", saved);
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
