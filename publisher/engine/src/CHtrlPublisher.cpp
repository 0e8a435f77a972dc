#include "engine/CHtrlPublisher.h"

namespace {

// The server takes publish names of at most 127 bytes, ".m3u8" included.
constexpr int kMaxStreamNameBytes = 122;
constexpr uint32_t kAllowCache = 1;
constexpr uint32_t kSegmentSeconds = 2;
constexpr uint32_t kLongestWaitMs = 10000;

}  // namespace

CHtrlPublisher::CHtrlPublisher() : CPublisher(RVH_PUBLISH_HLS) {}

bool CHtrlPublisher::SetTaskParam(TaskParam param)
{
    if (!BeginTaskParam(param))
        return false;
    const QByteArray name = param.urlName.toLocal8Bit();
    if (name.size() > kMaxStreamNameBytes)
        return false;
    return SetPublishName(name + ".m3u8");
}

void CHtrlPublisher::FillPublishParam(RvhPublishParam& param)
{
    param.body.hls.allowCache = kAllowCache;
    param.body.hls.segmentSeconds = kSegmentSeconds;
}

void CHtrlPublisher::Pace(const MorvexDetailData& packet)
{
    // Paused, no new picture reaches the segmenter, so no segment is cut.
    HoldBetweenPictures(packet);
    if (packet.packetType != MORVEX_PACKET_VIDEO || packet.frameType != MORVEX_FRAME_KEY ||
        packet.frameStart != 1)
        return;
    using namespace std::chrono;
    const auto now = steady_clock::now();
    const uint32_t elapsed =
        lastWallTime
            ? static_cast<uint32_t>(duration_cast<milliseconds>(now - *lastWallTime).count())
            : 0;
    const uint32_t gap = packet.timeStamp - hlsLastTimeStamp;
    if (gap < kLongestWaitMs && gap != 0) {
        if (elapsed == 0)
            PaceSleep(gap);
        else if (elapsed < gap)
            PaceSleep(gap - elapsed);
    }
    hlsLastTimeStamp = packet.timeStamp;
    lastWallTime = steady_clock::now();
}
