/*
 * Chooses the RTP packer or unpacker class for a codec and gives the encoding names, clock rates
 * and payload types that go with it. CodecOf turns an encoding name into an RtpCodec, and both
 * creators switch on that. The SdpMediaInfo overload goes from codec to name through
 * RtpEncodingName and then takes the same path. A null result means that the codec is not
 * supported here or that its parameters were refused, so callers have to check for it.
 */
#include "media/rtp/RtpCodecFactory.h"

#include <strings.h>

#include "media/MediaHeader.h"
#include "rtp/AacRtpPacker.h"
#include "rtp/AacRtpUnpacker.h"
#include "rtp/G711RtpPacker.h"
#include "rtp/G711RtpUnpacker.h"
#include "rtp/G7221Payload.h"
#include "rtp/G7221RtpPacker.h"
#include "rtp/G7221RtpUnpacker.h"
#include "rtp/H264RtpPacker.h"
#include "rtp/H264RtpUnpacker.h"
#include "rtp/H265RtpPacker.h"
#include "rtp/H265RtpUnpacker.h"
#include "rtp/MpaRtpPacker.h"
#include "rtp/MpaRtpUnpacker.h"

namespace media {
namespace {

enum class RtpCodec { None, H264, H265, G711, Aac, Mpa, G7221 };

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
    if (strcasecmp(name, "MPA") == 0)
        return RtpCodec::Mpa;
    if (strcasecmp(name, "G7221") == 0)
        return RtpCodec::G7221;
    return RtpCodec::None;
}

// A size field of 0 bits could not tell how long a frame is, while the index fields may be absent
// and have no lower limit. Widths of 13, 3 and 3 pass; 17, 3 and 3 do not.
bool Readable(const AacHbrParams& aac)
{
    return aac.sizeLength >= 1 && aac.sizeLength <= 16 && aac.indexLength <= 16 &&
           aac.indexDeltaLength <= 16;
}

}  // namespace

// The aac argument matters for AAC alone and g7221BitRate for G7221 alone; the other codecs ignore
// both.
std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const std::string& encodingName,
                                               const AacHbrParams& aac, uint32_t g7221BitRate)
{
    switch (CodecOf(encodingName)) {
        case RtpCodec::H264:
            return std::make_unique<H264RtpUnpacker>();
        case RtpCodec::H265:
            return std::make_unique<H265RtpUnpacker>();
        // PCMU and PCMA share this class, which is not told which of the two laws the bytes
        // follow.
        case RtpCodec::G711:
            return std::make_unique<G711RtpUnpacker>();
        case RtpCodec::Aac:
            return Readable(aac) ? std::make_unique<AacRtpUnpacker>(aac) : nullptr;
        case RtpCodec::Mpa:
            return std::make_unique<MpaRtpUnpacker>();
        case RtpCodec::G7221:
            return std::make_unique<G7221RtpUnpacker>(G7221FrameSize(g7221BitRate));
        case RtpCodec::None:
            break;
    }
    return nullptr;
}

std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const SdpMediaInfo& media)
{
    AacHbrParams aac;
    // With no length announced, the values AacHbrParams starts with stay. One nonzero length
    // replaces all three, so a description with an index length but no size length ends in
    // Readable refusing it.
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
        case RtpCodec::Mpa:
            return std::make_unique<MpaRtpPacker>(config);
        case RtpCodec::G7221: {
            // The packer needs the frame size that belongs to the configured bit rate; 0 means
            // there is none to work with.
            const std::size_t frameSize = G7221FrameSize(config.bitRate);
            if (frameSize == 0)
                return nullptr;
            return std::make_unique<G7221RtpPacker>(config, frameSize);
        }
        case RtpCodec::None:
            break;
    }
    return nullptr;
}

// These names go back into CodecOf as well as out to callers. The lower-case AAC name matches
// there because the comparison ignores case.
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
        case AUDIO_MPEG:
            return "MPA";
        case AUDIO_G7221:
            return "G7221";
        default:
            return "";
    }
}

// Codecs with a fixed RTP clock ignore sampleRate: MPEG audio at 44100 Hz still counts in 90000.
// The rest, AAC among them, use the sample rate as the clock, or 90000 when it is given as 0.
uint32_t RtpClockRate(uint32_t codec, uint32_t sampleRate)
{
    switch (codec) {
        case AUDIO_G711_ULAW:
        case AUDIO_G711_ALAW:
            return 8000;
        case AUDIO_G7221:
            return 16000;
        case VIDEO_H264:
        case VIDEO_H265:
        case AUDIO_MPEG:
            return 90000;
        default:
            return sampleRate != 0 ? sampleRate : 90000;
    }
}

// 0, 8 and 14 are the static numbers of RFC 3551. 97 lies in the dynamic range, so a receiver
// needs an rtpmap line to know what it stands for.
uint8_t RtpAudioPayloadType(uint32_t audioCodec)
{
    switch (audioCodec) {
        case AUDIO_G711_ULAW:
            return 0;
        case AUDIO_G711_ALAW:
            return 8;
        case AUDIO_MPEG:
            return 14;
        default:
            return 97;
    }
}

}  // namespace media
