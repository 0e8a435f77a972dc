// The order of a demuxer's frames across pictures and sound: frames that a container stores late
// go out in the order of their times, while a kind that is absent, far behind or flooding holds
// the other back by no more than the bounds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TimeOrder.h"

using morvex::MediaFrame;
using morvex::TimeOrder;

namespace {

// What reached the sink: "v<ms>" or "a<ms>" for each frame, in order.
class RecordingSink : public morvex::FrameSink {
public:
    void Put(const MediaFrame& frame) override
    {
        m_out.push_back((frame.video ? "v" : "a") + std::to_string(frame.dts90k / 90));
    }
    std::string Text() const
    {
        std::string text;
        for (const std::string& frame : m_out)
            text += frame + " ";
        return text;
    }

private:
    std::vector<std::string> m_out;
};

MediaFrame Frame(bool video, int64_t ms, std::size_t bytes = 1)
{
    MediaFrame frame;
    frame.video = video;
    frame.dts90k = ms * 90;
    frame.pts90k = frame.dts90k;
    frame.data.assign(bytes, 0);
    return frame;
}

TEST(TimeOrder, FramesGoOutInTheOrderOfTheirTimesWithinTheBounds)
{
    struct Step {
        bool video;
        int64_t ms;
        std::size_t bytes;
    };
    const struct {
        const char* name;
        bool sound;  // the stream says it carries sound
        std::vector<Step> input;
        const char* before;  // what went out before the flush
        const char* after;   // and in all
    } cases[] = {
        {"sound stored after the pictures of its end goes out among them",
         true,
         {{true, 0, 1},
          {true, 40, 1},
          {true, 80, 1},
          {false, 0, 1},
          {false, 21, 1},
          {false, 43, 1},
          {false, 64, 1},
          {false, 85, 1}},
         "v0 a0 a21 v40 a43 a64 v80 ",
         "v0 a0 a21 v40 a43 a64 v80 a85 "},
        {"a stream without sound waits for none",
         false,
         {{true, 0, 1}, {true, 40, 1}},
         "v0 v40 ",
         "v0 v40 "},
        {"sound that is said to come and does not holds the pictures one second, then no more",
         true,
         {{true, 0, 1}, {true, 600, 1}, {true, 1040, 1}, {true, 1080, 1}, {true, 1120, 1}},
         "v0 v600 v1040 v1080 v1120 ",
         "v0 v600 v1040 v1080 v1120 "},
        {"sound five seconds behind holds the pictures one second only",
         true,
         {{false, 0, 1}, {true, 5000, 1}, {true, 6040, 1}, {false, 40, 1}},
         "a0 v5000 v6040 a40 ",
         "a0 v5000 v6040 a40 "},
        {"pictures past the bytes held go out without waiting",
         true,
         {{false, 0, 1}, {true, 40, TimeOrder::kMostBytes}, {true, 80, 1}},
         "a0 v40 ",
         "a0 v40 v80 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        TimeOrder order(sink, true, c.sound);
        for (const Step& step : c.input)
            order.Put(Frame(step.video, step.ms, step.bytes));
        EXPECT_EQ(sink.Text(), c.before);
        order.Flush();
        EXPECT_EQ(sink.Text(), c.after);
    }
}

}  // namespace
