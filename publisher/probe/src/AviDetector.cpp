// RIFF AVI: the header list ("hdrl") with the main header and one stream list per stream.
#include <algorithm>
#include <cmath>

#include "Bytes.h"
#include "FileIo.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kAviFileLeast = 1024;
constexpr std::size_t kChunkHeader = 8;
// The main header and stream header sizes must match exactly. Both are even, so no padding byte
// follows either chunk and the next chunk sits at a fixed offset.
constexpr std::size_t kMainHeaderSize = 56;
constexpr std::size_t kStreamHeaderSize = 56;
constexpr std::size_t kWaveFormatLeast = 16;

// Collects what the headers say before anything reaches the caller's records, so input that fails
// halfway leaves them untouched. There is room for one video and one audio stream; a later stream
// of the same kind overwrites the earlier one's values.
struct AviStreams {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t totalFrames = 0;
    uint16_t videoCodec = 0;
    uint32_t frameRate = 0;
    uint16_t audioCodec = 0;
    uint8_t channels = 0;
    uint8_t bitsPerSample = 0;
    uint32_t sampleRate = 0;
    uint32_t bytesPerSecond = 0;
};

// Maps the stream header's handler code to a codec. Spellings that differ only in case have their
// own rows. An unlisted code gives VIDEO_NONE, which does not fail the walk by itself but counts
// as no video at its end.
uint16_t VideoCodeOfHandler(const uint8_t* handler)
{
    static const struct {
        const char* fourcc;
        uint16_t codec;
    } kHandlers[] = {
        {"avc1", VIDEO_H264},  {"H264", VIDEO_H264},  {"h264", VIDEO_H264},  {"X264", VIDEO_H264},
        {"x264", VIDEO_H264},  {"S264", VIDEO_H264},  {"s264", VIDEO_H264},  {"MP4V", VIDEO_MPEG4},
        {"DIVX", VIDEO_MPEG4}, {"XVID", VIDEO_MPEG4}, {"FMP4", VIDEO_MPEG4}, {"MJPG", VIDEO_MJPEG},
    };
    for (const auto& row : kHandlers) {
        if (IsFourcc(handler, row.fourcc))
            return row.codec;
    }
    return VIDEO_NONE;
}

// Maps the wave format tag to a codec; 0x0050 and 0x0055 both become AUDIO_MPEG. An unlisted tag
// gives AUDIO_NONE, which makes ReadWaveFormat clear the other audio fields.
uint16_t AudioCodeOfTag(uint16_t tag)
{
    switch (tag) {
        case 0x0001:
            return AUDIO_PCM;
        case 0x0006:
            return AUDIO_G711_ALAW;
        case 0x0007:
            return AUDIO_G711_ULAW;
        case 0x0050:
        case 0x0055:
            return AUDIO_MPEG;
        case 0x00FF:
            return AUDIO_AAC;
        default:
            return AUDIO_NONE;
    }
}

// The chunk at `position` has the id `id` and lies within `end`; its body size goes to `size`.
bool ChunkAt(const uint8_t* data, std::size_t end, std::size_t position, const char* id,
             std::size_t& size)
{
    // The eight header bytes must fit before the id and size are read from them. Callers may use
    // `size` only when the answer is true, since it is written before the body is checked against
    // `end`.
    if (!Fits(end, position, kChunkHeader) || !IsFourcc(data + position, id))
        return false;
    size = Le32(data + position + 4);
    return Fits(end, position + kChunkHeader, size);
}

// A list chunk of type `type` at `position` within `end`.
bool ListAt(const uint8_t* data, std::size_t end, std::size_t position, const char* type,
            std::size_t& size)
{
    // The size test has to come before the type is read: ChunkAt vouches only for the body's own
    // bytes, and a body shorter than four does not hold the type. `size` includes those four
    // bytes, so the first child chunk starts 12 bytes after the list does.
    return ChunkAt(data, end, position, "LIST", size) && size >= 4 &&
           IsFourcc(data + position + kChunkHeader, type);
}

// Needs 16 readable bytes at `format`, as the last field read ends there; ReadStreamList checks
// this against kWaveFormatLeast before calling.
void ReadWaveFormat(const uint8_t* format, AviStreams& streams)
{
    streams.audioCodec = AudioCodeOfTag(Le16(format));
    switch (streams.audioCodec) {
        case AUDIO_PCM:
        case AUDIO_MPEG:
        case AUDIO_AAC:
        case AUDIO_G711_ULAW:
        case AUDIO_G711_ALAW:
            streams.channels = static_cast<uint8_t>(Le16(format + 2));
            streams.sampleRate = Le32(format + 4);
            streams.bytesPerSecond = Le32(format + 8);
            streams.bitsPerSample = static_cast<uint8_t>(Le16(format + 14));
            break;
        default:
            // Zeroing matters when an earlier audio stream was already read: its channels and
            // rates must not stay beside AUDIO_NONE.
            streams.channels = 0;
            streams.sampleRate = 0;
            streams.bytesPerSecond = 0;
            streams.bitsPerSample = 0;
            break;
    }
}

// One "strl" list: a stream header, then the stream format.
bool ReadStreamList(const uint8_t* data, std::size_t listStart, std::size_t listEnd,
                    AviStreams& streams)
{
    const std::size_t header = listStart + kChunkHeader + 4;
    std::size_t size = 0;
    if (!ChunkAt(data, listEnd, header, "strh", size) || size != kStreamHeaderSize)
        return false;
    // The format chunk is looked for directly after the fixed-size stream header; any other chunk
    // between them fails the list.
    const std::size_t format = header + kChunkHeader + kStreamHeaderSize;
    std::size_t formatSize = 0;
    if (!ChunkAt(data, listEnd, format, "strf", formatSize))
        return false;
    const uint8_t* strh = data + header + kChunkHeader;
    if (IsFourcc(strh, "vids")) {
        streams.videoCodec = VideoCodeOfHandler(strh + 4);
        const uint32_t scale = Le32(strh + 20);
        // Integer division drops the fraction: a rate of 30000 over a scale of 1001 gives 29. A
        // zero scale gives 25 instead of dividing by zero, and a rate below the scale gives 0,
        // which FillDetail has to allow for.
        streams.frameRate = scale == 0 ? 25 : Le32(strh + 24) / scale;
        return true;
    }
    if (IsFourcc(strh, "auds")) {
        if (formatSize < kWaveFormatLeast)
            return false;
        ReadWaveFormat(data + format + kChunkHeader, streams);
        return true;
    }
    // A stream that is neither video nor audio fails its list, and ReadAviHeaders then rejects the
    // whole input.
    return false;
}

bool ReadAviHeaders(const uint8_t* data, std::size_t length, AviStreams& streams)
{
    // The signature may lie anywhere in the data, but only its first occurrence is tried.
    std::size_t riff = FindBytes(data, length, 0, "RIFF", 4);
    if (riff == kNotFound || !Fits(length, riff, 12) || !IsFourcc(data + riff + 8, "AVI "))
        return false;
    const std::size_t headerList = riff + 12;
    std::size_t listSize = 0;
    if (!ListAt(data, length, headerList, "hdrl", listSize))
        return false;
    // From here on the header list's end, not the data's end, bounds each chunk, so no stream list
    // can reach past the list that holds it.
    const std::size_t listEnd = headerList + kChunkHeader + listSize;
    const std::size_t mainHeader = headerList + kChunkHeader + 4;
    std::size_t size = 0;
    if (!ChunkAt(data, listEnd, mainHeader, "avih", size) || size != kMainHeaderSize)
        return false;
    const uint8_t* avih = data + mainHeader + kChunkHeader;
    streams.totalFrames = Le32(avih + 16);
    const uint32_t streamCount = Le32(avih + 24);
    streams.width = Le32(avih + 32);
    streams.height = Le32(avih + 36);
    std::size_t position = mainHeader + kChunkHeader + kMainHeaderSize;
    // The count comes from the input, but each pass needs a complete stream list before `listEnd`,
    // so a count larger than the lists present ends in a false answer.
    for (uint32_t stream = 0; stream < streamCount; ++stream) {
        std::size_t streamListSize = 0;
        if (!ListAt(data, listEnd, position, "strl", streamListSize))
            return false;
        const std::size_t streamListEnd = position + kChunkHeader + streamListSize;
        if (!ReadStreamList(data, position, streamListEnd, streams))
            return false;
        // The padding byte is not part of the stored size. A list at 100 with size 117 ends at
        // 225, and the next one starts at 226.
        position = streamListEnd + (streamListSize & 1);  // chunks are padded to even sizes
    }
    // One known codec is enough; streams that all have unknown codecs leave the input
    // unrecognised.
    return streams.videoCodec != VIDEO_NONE || streams.audioCodec != AUDIO_NONE;
}

// Writes entry 0 of a kind, and its count, only when that kind's codec is known; whatever else the
// record held stays as the caller left it.
void FillDetail(const AviStreams& streams, MediaDetail& detail)
{
    detail.systemFormat = SYSTEM_AVI;
    if (streams.videoCodec != VIDEO_NONE) {
        VideoDetail& video = detail.video[0];
        video.codec = streams.videoCodec;
        video.width = streams.width;
        video.height = streams.height;
        video.frameRate = streams.frameRate;
        video.frameCount = streams.totalFrames;
        // 250 frames at 25 frames per second give 10000 ms. The rate is already a whole number, so
        // the result is approximate for fractional rates: 300 frames at 29 give 10345 ms.
        video.durationMs = streams.frameRate == 0
                               ? 0
                               : static_cast<uint32_t>(std::llround(streams.totalFrames * 1000.0 /
                                                                    streams.frameRate));
        detail.videoCount = 1;
    }
    if (streams.audioCodec != AUDIO_NONE) {
        AudioDetail& audio = detail.audio[0];
        audio.codec = streams.audioCodec;
        audio.channels = streams.channels;
        audio.bitsPerSample = streams.bitsPerSample;
        audio.sampleRate = streams.sampleRate;
        audio.bitRate = streams.bytesPerSecond;
        detail.audioCount = 1;
    }
}

}  // namespace

uint32_t DetectAviBuffer(const uint8_t* data, std::size_t length, ProbeResult* result,
                         MediaDetail* detail)
{
    AviStreams streams;
    if (data == nullptr || result == nullptr || !ReadAviHeaders(data, length, streams))
        return PROBE_NOT_RECOGNISED;
    result->systemFormat = SYSTEM_AVI;
    result->videoCodec = streams.videoCodec;
    // The field has 16 bits, so a larger rate is capped: 70000 becomes 65535, where a bare cast
    // would give 4464. The detail record keeps the uncapped value.
    result->videoExtra = static_cast<uint16_t>(std::min<uint32_t>(streams.frameRate, 0xFFFF));
    result->audioCodec = streams.audioCodec;
    result->audioChannels = streams.channels;
    result->audioBitsPerSample = streams.bitsPerSample;
    result->audioSampleRate = streams.sampleRate;
    result->audioBitRate = streams.bytesPerSecond;
    if (detail != nullptr)
        FillDetail(streams, *detail);
    return PROBE_OK;
}

uint32_t DetectAviFile(std::FILE* file, ProbeResult* result, uint8_t* buffer,
                       std::size_t bufferSize, MediaDetail* detail)
{
    std::size_t length = 0;
    if (result == nullptr)
        return PROBE_ERR_ARGUMENT;
    // A nonzero answer from the read goes back unchanged; only after a zero answer does `length`
    // say how much of the buffer to parse.
    if (const uint32_t answer = ReadProbeStart(file, buffer, bufferSize, kAviFileLeast, length))
        return answer;
    return DetectAviBuffer(buffer, length, result, detail);
}

}  // namespace mediaprobe
