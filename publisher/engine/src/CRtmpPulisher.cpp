/*
 * Adapts the common publisher to RTMP: it limits the name's length, passes only video and audio
 * packets as data, and sets a fixed sample rate for G.711 sound.
 */
#include "engine/CRtmpPulisher.h"

namespace {

constexpr int kMaxNameBytes = 127;
constexpr uint32_t kG711SampleRate = 8000;

}  // namespace

CRtmpPulisher::CRtmpPulisher() : CPublisher(RVH_PUBLISH_RTMP) {}

bool CRtmpPulisher::SetTaskParam(TaskParam param)
{
    if (!BeginTaskParam(param)) {
        enabled = false;
        return false;
    }
    const QByteArray name = param.urlName.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 64 two-byte letters make 128 and are refused.
    return name.size() <= kMaxNameBytes && SetPublishName(name);
}

bool CRtmpPulisher::IsDataPacket(uint16_t packetType) const
{
    return packetType == MORVEX_PACKET_VIDEO || packetType == MORVEX_PACKET_AUDIO;
}

void CRtmpPulisher::OnHeaderPacket(MediaHeader& header)
{
    if (header.audioCodec == AUDIO_G711_ULAW || header.audioCodec == AUDIO_G711_ALAW)
        header.audioSampleRate = kG711SampleRate;
}
