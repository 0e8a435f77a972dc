/*
 * Translates between the two ways AAC describes itself: the ADTS header in front of a frame and
 * the two-byte AudioSpecificConfig. What ReadAdtsHeader extracts feeds AudioSpecificConfig in one
 * direction, and AdtsHeaderFor builds a header from a config in the other. Because a stated
 * channel count may contradict the frame, AacAgreedChannels compares it with the first element of
 * the raw block, and both AdtsHeaderFor and AacFrameConfig use its answer. The functions keep no
 * state between calls.
 */
#include "media/aac/AacConfig.h"

#include <iterator>

#include "media/sdp/BitReader.h"

namespace media {

namespace {
constexpr std::size_t kAdtsSize = 7;
constexpr std::size_t kAdtsCrcSize = 2;
// A rate's position is its frequency index in both formats, so the order must not change; indexes
// 13 to 15 have no entry.
constexpr uint32_t kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                               22050, 16000, 12000, 11025, 8000,  7350};
constexpr uint8_t kAacLc = 2;
// ISO/IEC 14496-3 4.5.2.1 Table 4.85: the syntax element ids a raw data block begins with.
constexpr unsigned kSingleChannelElement = 0;
constexpr unsigned kChannelPairElement = 1;
constexpr unsigned kFillElement = 6;
constexpr uint8_t kAacSbr = 5;  // HE-AAC: its core is LC, which ADTS names
constexpr uint8_t kAacPs = 29;  // HE-AAC v2: the same
constexpr uint8_t kAacLtp = 4;  // the last object type ADTS's 2-bit profile can name
constexpr std::size_t kMaxAdtsFrame = 0x1FFF;

// Packs 5 bits of object type, 4 of rate index and 4 of channels from the top bit down, leaving
// the low 3 bits zero. LC (2) at 44100 Hz (index 4) in stereo gives 0x1210, so the bytes 0x12 and
// 0x10.
std::vector<uint8_t> Config(unsigned objectType, unsigned rateIndex, unsigned channels)
{
    const unsigned bits = (objectType << 11) | (rateIndex << 7) | ((channels & 0x0F) << 3);
    return {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits & 0xFF)};
}
}  // namespace

bool StartsWithAdts(const uint8_t* data, std::size_t size)
{
    // The mask leaves out the MPEG version bit and the CRC bit, which may take either value, but
    // requires the two layer bits to be zero.
    return data != nullptr && size >= kAdtsSize && data[0] == 0xFF && (data[1] & 0xF6) == 0xF0;
}

uint32_t AacSampleRate(unsigned rateIndex)
{
    return rateIndex < std::size(kRates) ? kRates[rateIndex] : 0;
}

int64_t AdtsFrameTicks(const uint8_t* data, std::size_t size, uint32_t fallbackRate)
{
    constexpr int64_t kSamplesPerBlock = 1024;
    if (!StartsWithAdts(data, size))
        return 0;
    const uint32_t named = AacSampleRate((data[2] >> 2) & 0x0F);
    const uint32_t rate = named != 0 ? named : fallbackRate;
    // The header stores the number of blocks less one. One block at 48000 Hz lasts 1024 * 90000 /
    // 48000 = 1920 ticks.
    const int64_t blocks = (data[6] & 0x03) + 1;
    return rate == 0 ? 0 : blocks * kSamplesPerBlock * 90000 / rate;
}

bool ReadAdtsHeader(const uint8_t* data, std::size_t size, AdtsHeader& header)
{
    if (!StartsWithAdts(data, size))
        return false;
    const std::size_t headerSize = (data[1] & 0x01) != 0 ? kAdtsSize : kAdtsSize + kAdtsCrcSize;
    // The 13-bit length is spread over three bytes and counts the header as well as the payload,
    // hence the checks below against both headerSize and the bytes at hand.
    const std::size_t frameSize =
        static_cast<std::size_t>((data[3] & 0x03) << 11 | data[4] << 3 | data[5] >> 5);
    const unsigned rateIndex = (data[2] >> 2) & 0x0F;
    if (rateIndex >= std::size(kRates) || frameSize < headerSize || frameSize > size)
        return false;
    header.objectType = static_cast<uint8_t>((data[2] >> 6) + 1);
    header.rateIndex = static_cast<uint8_t>(rateIndex);
    header.channels = static_cast<uint8_t>((data[2] & 0x01) << 2 | data[3] >> 6);
    header.headerSize = headerSize;
    return true;
}

std::vector<uint8_t> AudioSpecificConfig(const AdtsHeader& header)
{
    return Config(header.objectType, header.rateIndex, header.channels);
}

std::vector<uint8_t> AacLcConfig(uint32_t sampleRate, uint32_t channels)
{
    for (unsigned index = 0; index < std::size(kRates); ++index) {
        if (kRates[index] == sampleRate)
            return Config(kAacLc, index, channels == 0 ? 1 : channels);
    }
    return {};
}

std::vector<uint8_t> AdtsHeaderFor(const std::vector<uint8_t>& config, const uint8_t* frame,
                                   std::size_t frameSize)
{
    // The length field has 13 bits, so header and payload together may not exceed 8191 bytes.
    if (config.size() < 2 || frameSize + kAdtsSize > kMaxAdtsFrame)
        return {};
    unsigned objectType = config[0] >> 3;
    if (objectType == kAacSbr || objectType == kAacPs)
        objectType = kAacLc;
    const unsigned rateIndex = (config[0] & 0x07) << 1 | config[1] >> 7;
    const uint32_t named = (config[1] >> 3) & 0x0F;
    // Object type 0 would wrap when 1 is subtracted below, and a channel value above 7 does not
    // fit the header's 3 bits.
    if (objectType == 0 || objectType > kAacLtp || rateIndex >= std::size(kRates) || named > 7)
        return {};
    const uint32_t channels = AacAgreedChannels(named, frame, frameSize);
    const std::size_t length = frameSize + kAdtsSize;
    // ISO/IEC 14496-3 1.A.2.2: MPEG-4, no CRC, buffer fullness 0x7FF (variable rate), one block.
    return {0xFF,
            0xF1,
            static_cast<uint8_t>((objectType - 1) << 6 | rateIndex << 2 | channels >> 2),
            static_cast<uint8_t>((channels & 0x03) << 6 | length >> 11),
            static_cast<uint8_t>((length >> 3) & 0xFF),
            static_cast<uint8_t>((length & 0x07) << 5 | 0x1F),
            0xFC};
}

std::vector<uint8_t> AacFrameConfig(const std::vector<uint8_t>& config, const uint8_t* frame,
                                    std::size_t size)
{
    const uint32_t named = AacConfigChannels(config.data(), config.size());
    const uint32_t agreed = AacAgreedChannels(named, frame, size);
    if (agreed == named)
        return config;
    std::vector<uint8_t> own = config;
    // Replaces the 4 channel bits, keeping the rate bit above them and the 3 bits below. The index
    // is in range: the counts differ only when `named` is not zero, which takes at least two
    // bytes.
    own[1] = static_cast<uint8_t>((own[1] & 0x87) | agreed << 3);
    return own;
}

uint32_t AacConfigChannels(const uint8_t* config, std::size_t size)
{
    // 5 bits of object type, 4 of frequency index (15 would put 24 bits of rate here), 4 of
    // channels.
    if (config == nullptr || size < 2 || (config[0] >> 3) == 31 ||
        ((config[0] & 0x07) << 1 | config[1] >> 7) == 15)
        return 0;
    return (config[1] >> 3) & 0x0F;
}

uint32_t AacFrameChannels(const uint8_t* frame, std::size_t size)
{
    if (frame == nullptr || size == 0)
        return 0;
    // Encoders open a frame with a fill element (their name and version in the first frame): the
    // channels are in the element after it. ISO/IEC 14496-3 4.4.2.7: a count of 15 is extended by
    // an escape byte, less one.
    BitReader bits(frame, size);
    unsigned element = bits.ReadBits(3);
    while (element == kFillElement && !bits.Failed()) {
        std::size_t count = bits.ReadBits(4);
        if (count == 15)
            count += bits.ReadBits(8) - 1;
        // The 3 extra bits are the next element's id, so a fill element that runs to the end of
        // the frame gives no answer.
        if (count * 8 + 3 > bits.BitsLeft())
            return 0;
        bits.SkipBits(count * 8);
        element = bits.ReadBits(3);
    }
    if (bits.Failed())
        return 0;
    return element == kSingleChannelElement ? 1 : element == kChannelPairElement ? 2 : 0;
}

uint32_t AacAgreedChannels(uint32_t channels, const uint8_t* frame, std::size_t size)
{
    const uint32_t opening = AacFrameChannels(frame, size);
    // The opening element tells mono from stereo but not the larger layouts: 6 channels opening
    // with a single element stay 6, while 2 become 1. An unknown on either side leaves the stated
    // count alone.
    if (channels == 0 || opening == 0 || (opening == 2) == (channels == 2))
        return channels;
    return opening;
}

}  // namespace media
