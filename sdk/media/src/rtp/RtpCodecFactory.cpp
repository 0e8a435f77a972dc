#include "media/rtp/RtpCodecFactory.h"

#include <strings.h>

#include "media/MediaHeader.h"
#include "rtp/AacRtpPacker.h"
#include "rtp/AacRtpUnpacker.h"
#include "rtp/G711RtpPacker.h"
#include "rtp/G711RtpUnpacker.h"
#include "rtp/H264RtpPacker.h"
#include "rtp/H264RtpUnpacker.h"
#include "rtp/H265RtpPacker.h"
#include "rtp/H265RtpUnpacker.h"

namespace media {
namespace {

enum class RtpCodec { None, H264, H265, G711, Aac };

// RFC 4855: encoding names compare without regard to case.
RtpCodec CodecOf(const std::string& encodingName)
{
    const char* name = encodingName.c_str();
    if (strcasecmp(name, "H264") == 0)
        return RtpCodec::H264;
    if (strcasecmp(name, "H265") == 0)
        return RtpCodec::H265;
    if (strcasecmp(name, "PCMU") == 0 || strcasecmp(name, "PCMA") == 0)
        return RtpCodec::G711;
    if (strcasecmp(name, "MPEG4-GENERIC") == 0)
        return RtpCodec::Aac;
    return RtpCodec::None;
}

bool Readable(const AacHbrParams& aac)
{
    return aac.sizeLength >= 1 && aac.sizeLength <= 16 && aac.indexLength <= 16 &&
           aac.indexDeltaLength <= 16;
}

}  // namespace

std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const std::string& encodingName,
                                               const AacHbrParams& aac)
{
    switch (CodecOf(encodingName)) {
        case RtpCodec::H264:
            return std::make_unique<H264RtpUnpacker>();
        case RtpCodec::H265:
            return std::make_unique<H265RtpUnpacker>();
        case RtpCodec::G711:
            return std::make_unique<G711RtpUnpacker>();
        case RtpCodec::Aac:
            return Readable(aac) ? std::make_unique<AacRtpUnpacker>(aac) : nullptr;
        case RtpCodec::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const SdpMediaInfo& media)
{
    AacHbrParams aac;
    if (media.aacSizeLength != 0 || media.aacIndexLength != 0 || media.aacIndexDeltaLength != 0)
        aac = {media.aacSizeLength, media.aacIndexLength, media.aacIndexDeltaLength};
    return CreateRtpUnpacker(RtpEncodingName(media.codec), aac);
}

std::unique_ptr<RtpPacker> CreateRtpPacker(const std::string& encodingName,
                                           const RtpPackerConfig& config)
{
    switch (CodecOf(encodingName)) {
        case RtpCodec::H264:
            return std::make_unique<H264RtpPacker>(config);
        case RtpCodec::H265:
            return std::make_unique<H265RtpPacker>(config);
        case RtpCodec::G711:
            return std::make_unique<G711RtpPacker>(config);
        case RtpCodec::Aac:
            return std::make_unique<AacRtpPacker>(config);
        case RtpCodec::None:
            break;
    }
    return nullptr;
}

std::string RtpEncodingName(uint32_t codec)
{
    switch (codec) {
        case VIDEO_H264:
            return "H264";
        case VIDEO_H265:
            return "H265";
        case AUDIO_G711_ULAW:
            return "PCMU";
        case AUDIO_G711_ALAW:
            return "PCMA";
        case AUDIO_AAC:
            return "mpeg4-generic";
        default:
            return "";
    }
}

}  // namespace media
