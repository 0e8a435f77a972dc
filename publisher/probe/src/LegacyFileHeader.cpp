/*
 * Turns the header bytes into codec codes, audio parameters and, when a detail is given, a checked
 * picture size. The magic picks the video codec from a table, PictureSize decodes the size and
 * AudioCodeOf maps the audio code. The caller must supply all 40 bytes, since no length is passed
 * in.
 */
#include "LegacyFileHeader.h"

#include "Bytes.h"
#include "media/MediaHeader.h"

namespace mediaprobe {
namespace {

struct LegacyMagic {
    const char* magic;
    uint16_t videoCodec;
};

const LegacyMagic kMagics[] = {
    {"4ZVB", VIDEO_LEGACY},
    {"2WVB", VIDEO_MPEG2},
    {"4WVB", VIDEO_MPEG4},
    {"4XVB", VIDEO_NONE},  // the block stream that follows names the video
};

const LegacyMagic* FindMagic(const uint8_t* data)
{
    for (const LegacyMagic& magic : kMagics) {
        if (IsFourcc(data, magic.magic))
            return &magic;
    }
    return nullptr;
}

constexpr uint16_t kStandardA = 0x1001;
constexpr uint16_t kStandardB = 0x1002;

// Resolution codes 0x1001..0x1008: width, then the height under each video standard (0: refused).
const struct {
    uint16_t width;
    uint16_t heightA;
    uint16_t heightB;
} kResolutions[] = {
    {352, 288, 240}, {176, 144, 128}, {704, 576, 480}, {704, 288, 240},
    {96, 80, 64},    {320, 0, 240},   {160, 0, 128},   {528, 384, 320},
};

// A code is either a table row or the size itself packed into 32 bits, height above width:
// 0x024002C0 gives 704 by 576. The row codes cannot be mistaken for usable packed sizes, as their
// height half is 0. Code 0x1006 under standard B gives 320 by 240, while under standard A, or an
// unlisted standard, it is refused.
bool PictureSize(uint16_t standard, uint32_t code, uint32_t& width, uint32_t& height)
{
    if (code < 0x1001 || code > 0x1008) {
        width = code & 0xFFFF;
        height = code >> 16;
        return true;
    }
    const auto& row = kResolutions[code - 0x1001];
    const uint16_t rowHeight = standard == kStandardA   ? row.heightA
                               : standard == kStandardB ? row.heightB
                                                        : 0;
    if (rowHeight == 0)
        return false;
    width = row.width;
    height = rowHeight;
    return true;
}

// Several codes fold into one G.722.1 value, the G.711 codes pass through unchanged, and an
// unlisted code means no audio rather than an error.
uint16_t AudioCodeOf(uint32_t code)
{
    switch (code) {
        case 0x1011:
        case 0x1012:
        case 0x1013:
        case 0x7221:
            return AUDIO_G7221;
        case 0x1014:
            return AUDIO_MPEG;
        case AUDIO_G711_ULAW:
        case AUDIO_G711_ALAW:
            return static_cast<uint16_t>(code);
        default:
            return AUDIO_NONE;
    }
}

}  // namespace

bool IsLegacyMagic(const uint8_t* data)
{
    return FindMagic(data) != nullptr;
}

uint32_t ReadLegacyFileHeader(const uint8_t* data, ProbeResult& result, MediaDetail* detail)
{
    const LegacyMagic* magic = FindMagic(data);
    if (magic == nullptr)
        return PROBE_ERR_ARGUMENT;
    result.videoCodec = magic->videoCodec;
    if (detail != nullptr) {
        VideoDetail& video = detail->video[0];
        video.codec = magic->videoCodec;
        detail->videoCount = 1;
        uint32_t width = 0;
        uint32_t height = 0;
        // PictureSize accepts packed sizes as they stand, 0 by 0 included, so the limits are
        // applied here, to both kinds of size.
        if (!PictureSize(Le16(data + 18), Le32(data + 28), width, height) || width < 96 ||
            width > 2560 || height < 48 || height > 1920)
            return PROBE_ERR_ARGUMENT;
        video.width = width;
        video.height = height;
        detail->systemFormat = SYSTEM_NATIVE;
    }
    result.systemFormat = SYSTEM_NATIVE;
    result.audioCodec = AudioCodeOf(Le32(data + 32));
    result.audioChannels = data[20];
    result.audioBitsPerSample = data[22];
    result.audioSampleRate = Le32(data + 24);
    if (detail != nullptr) {
        AudioDetail& audio = detail->audio[0];
        audio.codec = result.audioCodec;
        audio.channels = result.audioChannels;
        audio.bitsPerSample = result.audioBitsPerSample;
        audio.sampleRate = result.audioSampleRate;
        detail->audioCount = 1;
    }
    return PROBE_OK;
}

}  // namespace mediaprobe
