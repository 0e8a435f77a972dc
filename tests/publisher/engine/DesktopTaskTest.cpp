// The desktop of an Xvfb display published over HLS and pulled by ffmpeg; pause and end.
#include <gtest/gtest.h>

#include <QProcess>

#include <memory>

#include "EngineTestKit.h"
#include "XvfbTestMain.h"
#include "engine/CThreadDesktop.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;

namespace {

TEST(DesktopTaskTest, DesktopIsPublishedOverHls)
{
    EnsureApp();
    UseFreePorts();
    QProcess xvfb;
    const QByteArray display = testenv::StartXvfb(xvfb, "1280x720");
    ASSERT_FALSE(display.isEmpty());
    qputenv("DISPLAY", display);
    {
        auto thread = std::make_unique<CThreadDesktop>();
        TaskEvents events(thread.get());
        const std::string name = mediaprobe::MakeStreamName();
        const int id = mediaprobe::NextTaskId();
        ASSERT_TRUE(thread->SetTask("desk", "", QString::fromStdString(name),
                                    mediaprobe::RVH_PUBLISH_HLS, id));
        ASSERT_TRUE(events.WaitFor("state:0")) << events.Text();
        const auto pulled = PullFrames(mediaprobe::RVH_PUBLISH_HLS, 2, name, 25);
        EXPECT_EQ(pulled.size(), 25U);
        EXPECT_FALSE(events.Has("state:1")) << events.Text();
        ASSERT_TRUE(thread->StopTask(id, true));
        EXPECT_TRUE(events.WaitFor("end:1")) << events.Text();
        EXPECT_TRUE(WaitUntil([&] { return thread->isFinished(); }));
    }
    xvfb.terminate();
    xvfb.waitForFinished(testenv::kXvfbWaitMs);
}

}  // namespace
