// The reports of a network task whose stream cannot be pulled.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestKit.h"
#include "engine/CThreadNetStream.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;

namespace {

class NetStreamTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

struct NetTask {
    NetTask(const std::string& url, int publishType)
        : thread(std::make_unique<CThreadNetStream>()),
          events(std::make_unique<TaskEvents>(thread.get()))
    {
        name = mediaprobe::MakeStreamName();
        id = mediaprobe::NextTaskId();
        started = thread->SetTask("net", QString::fromStdString(url), QString::fromStdString(name),
                                  publishType, id);
    }
    bool End()
    {
        return thread->StopTask(id, true) && events->WaitFor("end:1") &&
               WaitUntil([&] { return thread->isFinished(); });
    }

    std::unique_ptr<CThreadNetStream> thread;
    std::unique_ptr<TaskEvents> events;
    std::string name;
    int id = 0;
    bool started = false;
};

TEST_F(NetStreamTaskTest, StreamsThatCannotBePulledReportCode19)
{
    const std::string urls[] = {
        "rtsp://127.0.0.1:1/none",
        // Only the stream client's own schemes are opened.
        "file:///etc/hostname",
    };
    for (const std::string& url : urls) {
        NetTask task(url, mediaprobe::RVH_PUBLISH_RTSP);
        ASSERT_TRUE(task.started);
        ASSERT_TRUE(task.events->WaitFor("state:1")) << url << ": " << task.events->Text();
        EXPECT_EQ(task.events->Events().front(), "det:19") << url;
        EXPECT_TRUE(task.End()) << url;
        EXPECT_FALSE(task.events->Has("state:0")) << url;
    }
}

}  // namespace
