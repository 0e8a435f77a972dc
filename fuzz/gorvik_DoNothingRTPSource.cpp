// RTP packets from the network through the plug-in's packet source and reordering buffer into its
// sink. Input: records of [16-bit length][10 ms steps of the clock][packet bytes]. Whatever the
// packets, a delivered packet is one that arrived, whole, and never larger than the sink's buffer.
#include <sys/time.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "DoNothingRTPSource.h"
#include "MRSink.h"
#include "rtspcore/EventLoop.h"

namespace {

struct Capture {
    std::set<std::string> arrived;
    static void OnData(int32_t, uint8_t* data, int32_t length, void* user)
    {
        auto* self = static_cast<Capture*>(user);
        if (length <= 0 || static_cast<unsigned>(length) > gorvik::MRSink::kBufferSize ||
            self->arrived.count(std::string(reinterpret_cast<char*>(data), length)) == 0) {
            __builtin_trap();
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    rtspcore::EventLoop loop;
    int64_t nowMs = 0;
    gorvik::DoNothingRTPSource source(loop, 96, [&] {
        return timeval{static_cast<time_t>(nowMs / 1000),
                       static_cast<suseconds_t>(nowMs % 1000 * 1000)};
    });
    source.setPacketReorderingThresholdTime(200000);
    Capture capture;
    auto sink = gorvik::MRSink::createNew("video", "rtsp://h/x");
    sink->SetDataCallback(&Capture::OnData, &capture);
    sink->startPlaying(source);
    size_t pos = 0;
    while (pos + 3 <= size) {
        size_t length = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
        nowMs += 10 * data[pos + 2];
        pos += 3;
        if (length > size - pos) {
            length = size - pos;
        }
        capture.arrived.insert(std::string(reinterpret_cast<const char*>(data + pos), length));
        source.OnPacket(data + pos, length);
        std::atomic<bool> done{false};
        loop.ScheduleDelayedTask(0, [&] { done = true; });
        loop.Run(done);
        pos += length;
    }
    return 0;
}
