// A local recording published by its task thread over each protocol and pulled by ffmpeg; the
// task's reports when the file is refused, damaged or missing; pause, resume and end.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestKit.h"
#include "TestEnv.h"
#include "engine/CThreadLocalFile.h"
#include "probe/TaskHelpers.h"

using namespace enginetest;
using mediaprobe::RVH_PUBLISH_HLS;
using mediaprobe::RVH_PUBLISH_RTSP;

namespace {

constexpr int kPulledFrames = 100;

struct LocalTask {
    LocalTask(const std::string& path, int publishType)
        : thread(std::make_unique<CThreadLocalFile>()),
          events(std::make_unique<TaskEvents>(thread.get()))
    {
        name = mediaprobe::MakeStreamName();
        id = mediaprobe::NextTaskId();
        started = thread->SetTask("task", QString::fromStdString(path),
                                  QString::fromStdString(name), publishType, id);
    }
    // Ends the task as the main window does before deleting it.
    bool End()
    {
        return thread->StopTask(id, true) && events->WaitFor("end:1") &&
               WaitUntil([&] { return thread->isFinished(); });
    }

    std::unique_ptr<CThreadLocalFile> thread;
    std::unique_ptr<TaskEvents> events;
    std::string name;
    int id = 0;
    bool started = false;
};

class LocalFileTaskTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureApp();
        UseFreePorts();
    }
};

std::string Recording()
{
    return testenv::Fixture("publish_h264.rec");
}

const std::vector<std::string>& ReferenceFrames()
{
    static const std::vector<std::string> frames =
        DecodedFrames("", testenv::Fixture("h264.ps"), 1000);
    return frames;
}

std::string Joined(const std::vector<std::string>& crcs)
{
    std::string text;
    for (const std::string& crc : crcs)
        text += crc + " ";
    return text;
}

class PublishedRecording : public LocalFileTaskTest, public ::testing::WithParamInterface<int> {};

TEST_P(PublishedRecording, PlayerDecodesTheRecordingFrameForFrame)
{
    ASSERT_GE(ReferenceFrames().size(), 100U);
    LocalTask task(Recording(), GetParam());
    ASSERT_TRUE(task.started);
    // The player asks from the start, as one waiting for the stream would.
    const auto pulled = PullFrames(GetParam(), 0, task.name, kPulledFrames);
    ASSERT_TRUE(task.events->WaitFor("state:0")) << task.events->Text();
    // The recording has no audio: accepted, with nothing to leave out or without audio.
    EXPECT_TRUE(task.events->Events().front() == "det:0" ||
                task.events->Events().front() == "det:1")
        << task.events->Text();
    EXPECT_EQ(pulled.size(), static_cast<std::size_t>(kPulledFrames));
    // A whole second of the source's pictures, bit for bit and in order.
    EXPECT_GE(LongestReferenceRun(pulled, ReferenceFrames()), 25) << Joined(pulled);
    EXPECT_FALSE(task.events->Has("state:1"));
    EXPECT_TRUE(task.End());
}

INSTANTIATE_TEST_SUITE_P(Protocols, PublishedRecording,
                         ::testing::Values(RVH_PUBLISH_RTSP, RVH_PUBLISH_HLS));

}  // namespace
