// ASF files: the header object's stream properties objects name the audio and video codecs.
// Reports through the detail record alone.
#include <algorithm>

#include "Bytes.h"
#include "FileIo.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

// GUIDs as they lie in the file: the first three fields little-endian, the rest as written.
constexpr uint8_t kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                       0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kStreamPropertiesObject[16] = {0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                                 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
// The audio media type; only its first four bytes are compared.
constexpr uint8_t kAudioMedia[4] = {0x40, 0x9E, 0x69, 0xF8};

constexpr uint64_t kHeaderObjectSize = 30;
constexpr uint64_t kObjectHeaderSize = 24;
// Stream type, error correction type, time offset, two lengths, flags, reserved.
constexpr uint64_t kStreamPropertiesFixed = 16 + 16 + 8 + 4 + 4 + 2 + 4;
constexpr std::size_t kVideoFormatFields = 31;
constexpr std::size_t kAudioFormatFields = 16;
constexpr uint32_t kDefaultFrameRate = 25;

uint16_t AudioCodeOfTag(uint16_t tag)
{
    switch (tag) {
        case 0x0006:
            return AUDIO_G711_ALAW;
        case 0x0007:
            return AUDIO_G711_ULAW;
        case 0x0011:
            return AUDIO_PCM;
        case 0x0055:
            return AUDIO_MPEG;
        case 0x0065:
            return AUDIO_G7221;
        default:
            return AUDIO_NONE;
    }
}

uint16_t VideoCodeOfCompression(const uint8_t* code)
{
    if (IsFourcc(code, "WMV1") || IsFourcc(code, "WMV3"))
        return VIDEO_WMV;
    if (IsFourcc(code, "M4S2") || IsFourcc(code, "MP4S"))
        return VIDEO_MPEG4;
    if (IsFourcc(code, "H264"))
        return VIDEO_H264;
    return VIDEO_NONE;
}

// A wave format: tag, channels, sample rate, average bytes per second, alignment, sample size.
void ReadAudio(const uint8_t* format, std::size_t length, MediaDetail& detail)
{
    if (length < kAudioFormatFields)
        return;
    AudioDetail& audio = detail.audio[0];
    audio = AudioDetail{};
    audio.codec = AudioCodeOfTag(Le16(format));
    audio.channels = static_cast<uint8_t>(Le16(format + 2));
    audio.sampleRate = Le32(format + 4);
    audio.bitRate = Le32(format + 8) * 8;
    audio.bitsPerSample = static_cast<uint8_t>(Le16(format + 14));
    detail.audioCount = 1;
}

// Encoded width and height, flags, format size, then a bitmap header with the compression code.
void ReadVideo(const uint8_t* format, std::size_t length, MediaDetail& detail)
{
    if (length < 8)
        return;
    VideoDetail& video = detail.video[0];
    video = VideoDetail{};
    video.width = Le32(format);
    video.height = Le32(format + 4);
    video.frameRate = kDefaultFrameRate;
    if (length >= kVideoFormatFields)
        video.codec = VideoCodeOfCompression(format + 27);
    detail.videoCount = 1;
}

uint32_t ReadStreamProperties(std::FILE* file, uint64_t bodySize, MediaDetail& detail)
{
    uint8_t fixed[kStreamPropertiesFixed];
    if (bodySize < sizeof fixed)
        return PROBE_NOT_RECOGNISED;
    if (const uint32_t answer = ReadExact(file, fixed, sizeof fixed))
        return answer;
    const uint64_t typeSpecific = Le32(fixed + 40);
    const uint64_t errorCorrection = Le32(fixed + 44);
    if (sizeof fixed + typeSpecific + errorCorrection > bodySize)
        return PROBE_NOT_RECOGNISED;
    // Only the leading fields of the type-specific data matter; the rest is passed over.
    uint8_t format[kVideoFormatFields] = {};
    const std::size_t formatLength =
        static_cast<std::size_t>(std::min<uint64_t>(typeSpecific, sizeof format));
    if (const uint32_t answer = ReadExact(file, format, formatLength))
        return answer;
    if (std::memcmp(fixed, kAudioMedia, sizeof kAudioMedia) == 0)
        ReadAudio(format, formatLength, detail);
    else
        ReadVideo(format, formatLength, detail);
    return SkipForward(file, bodySize - sizeof fixed - formatLength);
}

}  // namespace

uint32_t DetectAsfFile(std::FILE* file, MediaDetail* detail)
{
    if (file == nullptr || detail == nullptr)
        return PROBE_NOT_RECOGNISED;
    *detail = MediaDetail{};
    uint8_t header[kHeaderObjectSize];
    if (const uint32_t answer = ReadExact(file, header, 16))
        return answer;
    if (std::memcmp(header, kHeaderObject, 16) != 0)
        return PROBE_ERR_FILE;
    if (const uint32_t answer = ReadExact(file, header + 16, kHeaderObjectSize - 16))
        return answer;
    const uint64_t headerSize = Le64(header + 16);
    if (headerSize < kHeaderObjectSize)
        return PROBE_NOT_RECOGNISED;
    uint64_t remaining = headerSize - kHeaderObjectSize;
    while (remaining > 0) {
        uint8_t object[kObjectHeaderSize];
        if (remaining < kObjectHeaderSize)
            return PROBE_NOT_RECOGNISED;
        if (const uint32_t answer = ReadExact(file, object, sizeof object))
            return answer;
        uint64_t size = Le64(object + 16);
        if (size == 0)
            size = remaining;  // an object of size 0 takes all that remains
        if (size < kObjectHeaderSize || size > remaining)
            return PROBE_NOT_RECOGNISED;
        const uint64_t bodySize = size - kObjectHeaderSize;
        const uint32_t answer = std::memcmp(object, kStreamPropertiesObject, 16) == 0
                                    ? ReadStreamProperties(file, bodySize, *detail)
                                    : SkipForward(file, bodySize);
        if (answer != PROBE_OK)
            return answer;
        remaining -= size;
    }
    detail->systemFormat = SYSTEM_ASF;
    return PROBE_OK;
}

}  // namespace mediaprobe
