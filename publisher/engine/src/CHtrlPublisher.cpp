#include "engine/CHtrlPublisher.h"

namespace {

// The server takes publish names of at most 127 bytes, ".m3u8" included.
constexpr int kMaxStreamNameBytes = 122;
constexpr uint32_t kAllowCache = 1;
constexpr uint32_t kSegmentSeconds = 2;
constexpr uint32_t kLongestGapMs = 10000;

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
    PaceSleep(pacing.Wait(packet.timeStamp, PacingClock::Clock::now(), kLongestGapMs));
}
