/*
 * Builds the name and segment settings of an HLS publish point, leaving the rest to the base
 * class.
 */
#include "engine/CHtrlPublisher.h"

namespace {

// The server takes publish names of at most 127 bytes, ".m3u8" included.
constexpr int kMaxStreamNameBytes = 122;
constexpr uint32_t kAllowCache = 1;
constexpr uint32_t kSegmentSeconds = 2;

}  // namespace

CHtrlPublisher::CHtrlPublisher() : CPublisher(RVH_PUBLISH_HLS) {}

bool CHtrlPublisher::SetTaskParam(TaskParam param)
{
    if (!BeginTaskParam(param))
        return false;
    const QByteArray name = param.urlName.toLocal8Bit();
    // Measured in local 8-bit bytes, not characters: 122 plus the 5 of the suffix just reaches
    // 127.
    if (name.size() > kMaxStreamNameBytes)
        return false;
    return SetPublishName(name + ".m3u8");
}

void CHtrlPublisher::FillPublishParam(RvhPublishParam& param)
{
    param.body.hls.allowCache = kAllowCache;
    param.body.hls.segmentSeconds = kSegmentSeconds;
}
