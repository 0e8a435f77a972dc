// The order of a demuxer's frames across pictures and sound: frames that a container stores late
// go out in the order of their times, while a kind that is absent, far behind or flooding holds
// the other back by no more than the bounds, a recording's far longer than a live source's, and a
// recording pushed at its pace as briefly as a live source's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
    // Sound that stops for a second and resumes, stored after the pictures of its first instants.
    const std::vector<Step> resumed = {
        {false, 0, 1},   {true, 0, 1},     {true, 1040, 1},  {true, 2080, 1},  {true, 2120, 1},
        {true, 2160, 1}, {false, 2080, 1}, {false, 2101, 1}, {false, 2123, 1}, {true, 2200, 1}};
    // Sound that stops for ten seconds, its last frame stored where it resumes.
    const std::vector<Step> beforeSilence = {{false, 0, 1},  {true, 0, 1},      {true, 40, 1},
                                             {true, 80, 1},  {true, 10080, 1},  {true, 10120, 1},
                                             {false, 40, 1}, {false, 10080, 1}, {true, 10160, 1}};
    const struct {
        const char* name;
        bool sound;  // the stream says it carries sound
        bool live;
        std::vector<Step> input;
        const char* before;  // what went out before the flush
        const char* after;   // and in all
    } cases[] = {
        {"sound stored after the pictures of its end goes out among them",
         true,
         false,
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
         false,
         {{true, 0, 1}, {true, 40, 1}},
         "v0 v40 ",
         "v0 v40 "},
        {"a live source's sound that does not come holds the pictures one second, then no more",
         true,
         true,
         {{true, 0, 1}, {true, 600, 1}, {true, 1040, 1}, {true, 1080, 1}, {true, 1120, 1}},
         "v0 v600 v1040 v1080 v1120 ",
         "v0 v600 v1040 v1080 v1120 "},
        {"a recording's sound that does not come holds each picture thirty seconds",
         true,
         false,
         {{true, 0, 1}, {true, 600, 1}, {true, 30040, 1}, {true, 30080, 1}},
         "v0 ",
         "v0 v600 v30040 v30080 "},
        {"a recording's sound before a ten-second silence, stored where the sound resumes, goes "
         "out with its pictures",
         true, false, beforeSilence, "v0 a0 v40 a40 v80 v10080 a10080 ",
         "v0 a0 v40 a40 v80 v10080 a10080 v10120 v10160 "},
        {"a recording's sound that resumes after a silence, stored after the pictures of its "
         "first instants, goes out among them",
         true, false, resumed, "v0 a0 v1040 v2080 a2080 a2101 v2120 a2123 ",
         "v0 a0 v1040 v2080 a2080 a2101 v2120 a2123 v2160 v2200 "},
        {"a live source's sound that resumes goes out as it comes", true, true, resumed,
         "v0 a0 v1040 v2080 v2120 v2160 a2080 a2101 a2123 ",
         "v0 a0 v1040 v2080 v2120 v2160 a2080 a2101 a2123 v2200 "},
        {"a live source's sound five seconds behind holds the pictures one second only",
         true,
         true,
         {{false, 0, 1}, {true, 5000, 1}, {true, 6040, 1}, {false, 40, 1}},
         "a0 v5000 v6040 a40 ",
         "a0 v5000 v6040 a40 "},
        {"pictures past the bytes held go out without waiting",
         true,
         false,
         {{false, 0, 1}, {true, 40, TimeOrder::kMostBytes}, {true, 80, 1}},
         "a0 v40 ",
         "a0 v40 v80 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        TimeOrder order(sink, true, c.sound, c.live, [] { return int64_t{0}; });
        for (const Step& step : c.input)
            order.Put(Frame(step.video, step.ms, step.bytes));
        EXPECT_EQ(sink.Text(), c.before);
        order.Flush();
        EXPECT_EQ(sink.Text(), c.after);
    }
}

// How a source's frames come: the real time (ms) at which the frame stamped `ms` is given.
enum class Feed {
    ReadAhead,         // a file read as fast as it goes
    FourTimes,         // a recording pushed four times faster than its pace
    PacedUntilHeld,    // paced by its output until the sound stops, then read ahead while held
    RealTimeInBursts,  // pushed as it is made, a third of a second at a time
    RealTime,          // a device's stream pushed into a host as it is made
    Live,              // a source marked live, pushed as it is made
};
const char* const kFeedNames[] = {"read ahead",          "four times its pace", "paced until held",
                                  "real time in bursts", "real time",           "live"};

int64_t GivenAt(Feed feed, int64_t ms)
{
    switch (feed) {
        case Feed::ReadAhead:
            return 0;
        case Feed::FourTimes:
            return ms / 4;
        case Feed::PacedUntilHeld:
            return std::min<int64_t>(ms, 960);
        case Feed::RealTimeInBursts:
            return (ms / 320 + 1) * 320;
        case Feed::RealTime:
        case Feed::Live:
            return ms;
    }
    return 0;
}

// Pictures every 40 ms to 4 s, with sound beside them before 960 ms; with `resumes`, the sound
// comes back at 3 s, and its last frame before the silence is stored only there.
struct Given {
    bool video;
    int64_t ms;
};
std::vector<Given> SoundThatStops(bool resumes)
{
    std::vector<Given> frames;
    for (int64_t ms = 0; ms <= 4000; ms += 40) {
        frames.push_back({true, ms});
        if (ms < 960 || (resumes && ms > 3000))
            frames.push_back({false, ms});
        if (resumes && ms == 3000) {
            frames.push_back({false, 960});
            frames.push_back({false, 3000});
        }
    }
    return frames;
}

// What left, with how far behind the newest frame given each picture went out (ms of stamps).
class LagSink : public morvex::FrameSink {
public:
    void Put(const MediaFrame& frame) override
    {
        if (frame.video)
            longestLag = std::max(longestLag, newest - frame.dts90k / 90);
        inOrder = inOrder && frame.dts90k >= lastTime;
        lastTime = std::max(lastTime, frame.dts90k);
        ++count;
    }
    int64_t newest = 0;
    int64_t longestLag = 0;
    int64_t lastTime = 0;
    bool inOrder = true;
    std::size_t count = 0;
};

TEST(TimeOrder, SoundThatStopsHoldsPicturesOfASourceAtItsPaceOneSecondAndOfAFileReadAheadLonger)
{
    const struct {
        Feed feed;
        bool resumes;
        int64_t longestLag;  // ms of stamps, equal to real time when fed at its pace
        bool inOrder;
    } cases[] = {
        // Held until the sound comes back, or (stopped for good) the input ends: nothing out of
        // order.
        {Feed::ReadAhead, false, 3040, true},
        {Feed::ReadAhead, true, 2040, true},
        {Feed::FourTimes, false, 3040, true},
        {Feed::FourTimes, true, 2040, true},
        {Feed::PacedUntilHeld, false, 3040, true},
        {Feed::PacedUntilHeld, true, 2040, true},
        // Held about a second of real time; the sound stored where it resumes comes late.
        {Feed::RealTime, false, 1040, true},
        {Feed::RealTime, true, 1040, false},
        {Feed::RealTimeInBursts, false, 1040, true},
        {Feed::RealTimeInBursts, true, 1040, false},
        {Feed::Live, false, 1040, true},
        {Feed::Live, true, 1040, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << kFeedNames[static_cast<int>(c.feed)]
                                        << (c.resumes ? ", sound resumes" : ", sound stops"));
        const std::vector<Given> frames = SoundThatStops(c.resumes);
        LagSink sink;
        int64_t now = 0;
        TimeOrder order(sink, true, true, c.feed == Feed::Live, [&now] { return now * 1000; });
        for (const Given& given : frames) {
            sink.newest = std::max(sink.newest, given.ms);
            now = GivenAt(c.feed, sink.newest);
            order.Put(Frame(given.video, given.ms));
        }
        order.Flush();
        EXPECT_EQ(sink.longestLag, c.longestLag);
        EXPECT_EQ(sink.inOrder, c.inOrder);
        EXPECT_EQ(sink.count, frames.size());
    }
}

}  // namespace
