#include "engine/CRtspPulisher.h"

#include <cstring>
#include <string>

#include "media/rtp/RtpCodecFactory.h"
#include "probe/LocalIpv4.h"
#include "probe/PortConfig.h"

namespace {

constexpr int kMaxUrlBytes = 128;
constexpr int kMaxNameBytes = 127;
constexpr int32_t kClockRateField = 8000;
constexpr float kScale = 1.0F;

// The payload types the transform gives its RTP packets.
constexpr int32_t kVideoPayloadType = 96;

}  // namespace

CRtspPulisher::CRtspPulisher() : CPublisher(RVH_PUBLISH_RTSP) {}

QByteArray CRtspPulisher::MakeUrl(int sourceType, const QString& urlName)
{
    std::string address;
    mediaprobe::GetLocalIpv4(address);
    const mediaprobe::PortConfig* ports = mediaprobe::PortConfig::instance();
    const int port = ports != nullptr ? ports->GetRtspPort() : 0;
    const QString url = QString("rtsp://%1:%2%3%4")
                            .arg(QString::fromStdString(address))
                            .arg(port)
                            .arg(sourceType == 0 ? "/vod/" : "/live/")
                            .arg(urlName);
    const QByteArray bytes = url.toLocal8Bit();
    return bytes.size() > kMaxUrlBytes ? QByteArray() : bytes;
}

bool CRtspPulisher::SetTaskParam(TaskParam param)
{
    if (!BeginTaskParam(param)) {
        enabled = false;
        return false;
    }
    if (MakeUrl(param.sourceType, param.urlName).isEmpty())
        return false;
    const QByteArray name = param.urlName.toUtf8();
    return name.size() <= kMaxNameBytes && SetPublishName(name);
}

void CRtspPulisher::OnHeaderPacket(MediaHeader& /*header*/)
{
    // A new transform (made again for a source that named other tracks) has reported none of its
    // parameters yet: until it does, its header describes the point, not the transform before.
    paramsSeen = false;
}

bool CRtspPulisher::OnParamPacket(const uint8_t* data, uint32_t length)
{
    uint32_t videoType = 0;
    uint32_t audioType = 0;
    uint32_t spsLength = 0;
    uint32_t ppsLength = 0;
    if (data == nullptr || !ReadU32(data, length, 0, &videoType) ||
        !ReadU32(data, length, 4, &audioType) || !ReadU32(data, length, 8, &spsLength) ||
        spsLength > length - 12 || !ReadU32(data, length, 12 + spsLength, &ppsLength) ||
        ppsLength > length - 16 - spsLength)
        return true;  // a malformed packet is dropped; the previous sets stay
    const uint8_t* spsBytes = data + 12;
    const uint8_t* ppsBytes = spsBytes + spsLength + 4;
    sps.assign(spsBytes, spsBytes + spsLength);
    pps.assign(ppsBytes, ppsBytes + ppsLength);
    FillCodecs();
    mediaDesc.videoPayloadType = static_cast<int32_t>(videoType);
    mediaDesc.sps = sps.data();
    mediaDesc.spsLength = static_cast<int32_t>(sps.size());
    mediaDesc.pps = pps.data();
    mediaDesc.ppsLength = static_cast<int32_t>(pps.size());
    mediaDesc.audioPayloadType = SoundPublished() ? static_cast<int32_t>(audioType) : 0;
    paramsSeen = true;
    return true;
}

void CRtspPulisher::FillCodecs()
{
    const MediaHeader& header = HeaderBuffer();
    mediaDesc.sessionName = nullptr;
    mediaDesc.reserved1[1] = kClockRateField;
    mediaDesc.videoCodec = header.videoCodec;
    mediaDesc.audioCodec = header.audioCodec;
    // An AAC track is described by its rate and channels.
    mediaDesc.audioSampleRate = header.audioSampleRate;
    mediaDesc.audioChannels = header.audioChannels;
    std::memcpy(mediaDesc.reserved3, &kScale, sizeof kScale);
}

void CRtspPulisher::FillPublishParam(RvhPublishParam& param)
{
    // A pulled stream may carry its parameter sets in band only: the session still names its
    // codecs, and players take the sets from the stream.
    if (!paramsSeen) {
        FillCodecs();
        mediaDesc.videoPayloadType = kVideoPayloadType;
        mediaDesc.audioPayloadType = media::RtpAudioPayloadType(mediaDesc.audioCodec);
    }
    param.body.rtsp = mediaDesc;
    SoundConfig(param.body.rtsp.audioConfig);
}
