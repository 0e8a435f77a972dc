// MPEG audio files that begin with an ID3v2 tag: the MPEG-1 frames after the tag are counted to
// give the duration (ISO/IEC 11172-3 2.4.2.3 for the frame header).
#include <algorithm>
#include <cstdint>

#include "Bytes.h"
#include "FileIo.h"
#include "FileWindow.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kId3HeaderSize = 10;
constexpr uint64_t kId3v1TagSize = 128;  // a trailing ID3v1 tag is never read as frames
constexpr std::size_t kFrameHeaderSize = 4;

enum Layer { kLayerIII = 1, kLayerII = 2, kLayerI = 3 };

// MPEG-1 bit rates in kbit/s by bit-rate index 1 to 14, one row per layer.
const uint16_t kBitRates[3][14] = {
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // Layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // Layer II
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // Layer I
};
const uint32_t kSampleRates[3] = {44100, 48000, 32000};

struct FrameHeader {
    uint32_t samples = 0;
    uint32_t bitRate = 0;  // kbit/s
    uint32_t sampleRate = 0;
    uint8_t channels = 0;
    uint32_t length = 0;  // bytes, 0 when the header gives none
};

// An MPEG-1 frame header of any layer with a bit-rate index other than 15.
bool IsFrameHeader(const uint8_t* p)
{
    const unsigned version = (p[1] >> 3) & 3;
    const unsigned layer = (p[1] >> 1) & 3;
    return p[0] == 0xFF && (p[1] & 0xE0) == 0xE0 && version == 3 && layer != 0 && (p[2] >> 4) < 15;
}

FrameHeader ReadFrameHeader(const uint8_t* p)
{
    FrameHeader frame;
    const unsigned layer = (p[1] >> 1) & 3;
    const unsigned bitRateIndex = p[2] >> 4;
    const unsigned rateIndex = (p[2] >> 2) & 3;
    const unsigned padding = (p[2] >> 1) & 1;
    frame.samples = layer == kLayerI ? 384 : 1152;
    frame.channels = (p[3] >> 6) == 3 ? 1 : 2;
    if (bitRateIndex == 0 || rateIndex == 3)
        return frame;  // free format or a reserved rate: no length to step by
    frame.bitRate = kBitRates[layer - 1][bitRateIndex - 1];
    frame.sampleRate = kSampleRates[rateIndex];
    // Layer I counts in 4-byte slots, Layers II and III in bytes.
    frame.length = layer == kLayerI
                       ? (12 * frame.bitRate * 1000 / frame.sampleRate + padding) * 4
                       : frame.samples / 8 * frame.bitRate * 1000 / frame.sampleRate + padding;
    return frame;
}

}  // namespace

uint32_t DetectMp3File(std::FILE* file, MediaDetail* detail, uint8_t* buffer,
                       std::size_t bufferSize)
{
    if (file == nullptr || detail == nullptr || buffer == nullptr || bufferSize < kId3HeaderSize)
        return PROBE_ERR_ARGUMENT;
    const int64_t size = FileSize(file);
    if (size < 0)
        return PROBE_ERR_FILE;
    const uint64_t fileSize = static_cast<uint64_t>(size);
    FileWindow window(file, fileSize, buffer, bufferSize);
    const uint8_t* tag = window.At(0, kId3HeaderSize);
    if (tag == nullptr || std::memcmp(tag, "ID3", 3) != 0)
        return PROBE_NOT_RECOGNISED;
    // A synch-safe size: seven bits in each of four bytes.
    const uint64_t tagEnd = kId3HeaderSize + ((uint64_t{tag[6]} & 0x7F) << 21) +
                            ((tag[7] & 0x7F) << 14) + ((tag[8] & 0x7F) << 7) + (tag[9] & 0x7F);
    const uint64_t scanEnd = fileSize > kId3v1TagSize ? fileSize - kId3v1TagSize : 0;
    uint64_t frames = 0;
    FrameHeader first;
    for (uint64_t offset = tagEnd; offset + kFrameHeaderSize <= scanEnd;) {
        const uint8_t* p = window.At(offset, kFrameHeaderSize);
        if (p == nullptr)
            break;
        if (!IsFrameHeader(p)) {
            ++offset;
            continue;
        }
        const FrameHeader frame = ReadFrameHeader(p);
        if (frame.length == 0)
            break;
        if (frames == 0)
            first = frame;
        ++frames;
        offset += frame.length;
    }
    const uint64_t seconds = frames == 0 ? 0 : frames * first.samples / first.sampleRate;
    if (seconds == 0)
        return PROBE_NOT_RECOGNISED;
    AudioDetail& audio = detail->audio[0];
    audio = AudioDetail{};
    audio.codec = AUDIO_MPEG;
    audio.channels = first.channels;
    audio.bitsPerSample = 16;
    audio.sampleRate = first.sampleRate;
    audio.bitRate = first.bitRate;
    audio.duration = static_cast<uint32_t>(std::min<uint64_t>(seconds, UINT32_MAX));
    detail->audioCount = 1;
    detail->systemFormat = SYSTEM_MP3;
    return PROBE_OK;
}

}  // namespace mediaprobe
