// Drives the server as the publisher does: a fixture's video and audio as the RTP packets of the
// stream transform, pushed into a publish point at the pace of their time stamps; peers (ffmpeg,
// GStreamer) started as commands; waits on conditions with generous bounds.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Ravhost.h"
#include "media/MediaHeader.h"
#include "testkit/HighRatePictures.h"

namespace ravhosttest {

struct Packet {
    std::vector<uint8_t> bytes;
    bool video = true;
    int64_t sendTime90k = 0;  // the decoding time of its frame
};

struct TestStream {
    MediaHeader header;
    std::vector<Packet> packets;  // in decoding order
    std::vector<uint8_t> sps;     // with a start code, as the publisher hands them over
    std::vector<uint8_t> pps;
    int videoFrames = 0;
    int audioFrames = 0;
};

// The video of `path` (H.264) and, unless audioCodec is 0, its first audio stream as that codec.
TestStream MakeStream(const std::string& path, uint16_t audioCodec);
// `count` key pictures of `bytes` each, 25 a second, video only (see pstest::BigPictures): for
// tests that need huge segments without encoding them.
TestStream MakeBigPictureStream(const std::string& path, int count, std::size_t bytes);
// The pictures of pstest::HighRatePictures (by default a 40 Mbit/s 4K camera's), video only.
TestStream HighRateStream(int seconds, const pstest::PictureShape& shape = {});
// A 4 s stream of noise pictures (a few MB), video only: for tests that must fill queues.
std::string NoisyProgramStream();

// Pushes every packet, each frame at its time divided by `speed`; false when a push failed.
bool Push(RVH_PUBLISH publish, const TestStream& stream, double speed);

RvhPublishInfo PublishInfo(int32_t type, const TestStream& stream, const std::string& name);
// A publish of the stream of that type (HLS, RTSP with the stream's parameter sets and A-law
// sound, RTMP) created, described and started; null when a step failed.
RVH_PUBLISH StartedPublish(int32_t type, const TestStream& stream, const std::string& name);

// Waits until pred holds, up to `bound`.
bool WaitFor(const std::function<bool()>& pred,
             std::chrono::seconds bound = std::chrono::seconds(30));

std::string RunCommand(const std::string& command);
// Lines of ffmpeg's framecrc output that belong to stream `index`.
int FramecrcCount(const std::string& text, int index);
// Frames per stream type that ffmpeg decodes from `url`: {video, audio}; -1 each on failure.
struct Decoded {
    int video = -1;
    int audio = -1;
};
Decoded FfmpegDecode(const std::string& url, const std::string& inputOptions = "");

}  // namespace ravhosttest
