/*
 * Matches an entry's four-character format against a small table, then copies codec and fixed
 * fields into the result and, if given, slot 0 of the detail. IsKnownSampleFormat and
 * ApplySampleEntry share that lookup, so they agree on what is known. The track's duration, from
 * ReadMediaHeaderDuration's values or elsewhere, must already be in the detail slot, because
 * applying an entry keeps only that field.
 */
#include "Mp4SampleEntry.h"

#include "Bytes.h"
#include "media/MediaHeader.h"

namespace mediaprobe {
namespace {

struct SampleFormat {
    const char* fourcc;
    bool video;
    uint16_t codec;
};

// The video flag picks which of the two fixed layouts is read, so a wrong flag would read picture
// fields as audio or the reverse.
const SampleFormat kSampleFormats[] = {
    {"avc1", true, VIDEO_H264},       {"hvc1", true, VIDEO_H265},
    {"mp4v", true, VIDEO_MPEG4},      {"jpeg", true, VIDEO_MJPEG},
    {"mp4a", false, AUDIO_AAC},       {"alaw", false, AUDIO_G711_ALAW},
    {"ulaw", false, AUDIO_G711_ULAW}, {"samr", false, AUDIO_AMR_NB},
};

const SampleFormat* FindSampleFormat(const uint8_t* fourcc)
{
    for (const SampleFormat& format : kSampleFormats) {
        if (IsFourcc(fourcc, format.fourcc))
            return &format;
    }
    return nullptr;
}

void ApplyVideo(const SampleFormat& format, const uint8_t* entry, ProbeResult* result,
                MediaDetail* detail)
{
    result->videoCodec = format.codec;
    if (detail == nullptr)
        return;
    VideoDetail& video = detail->video[0];
    const uint32_t durationMs = video.durationMs;  // set before from the track's "mdhd"
    // Clearing the whole slot drops values left by an earlier track or probe; only the duration
    // survives.
    video = VideoDetail{};
    video.durationMs = durationMs;
    video.codec = format.codec;
    video.width = Be16(entry + 32);
    video.height = Be16(entry + 34);
    detail->videoCount = 1;
}

void ApplyAudio(const SampleFormat& format, const uint8_t* entry, ProbeResult* result,
                MediaDetail* detail)
{
    result->audioCodec = format.codec;
    if (format.codec == AUDIO_AMR_NB) {
        // AMR narrow band is mono 8 kHz by definition; the entry's fields hold placeholders.
        result->audioChannels = 1;
        result->audioBitsPerSample = 16;
        result->audioSampleRate = 8000;
    } else {
        result->audioChannels = static_cast<uint8_t>(Be16(entry + 24));
        result->audioBitsPerSample = static_cast<uint8_t>(Be16(entry + 26));
        // 48000 Hz is stored as 0xBB800000, and its upper 16 bits, 0xBB80, are 48000.
        result->audioSampleRate = Be16(entry + 32);  // the integer part of 16.16
    }
    if (detail == nullptr)
        return;
    AudioDetail& audio = detail->audio[0];
    const uint32_t duration = audio.duration;  // set before from the track's "mdhd"
    audio = AudioDetail{};
    audio.codec = format.codec;
    audio.channels = result->audioChannels;
    audio.bitsPerSample = result->audioBitsPerSample;
    audio.sampleRate = result->audioSampleRate;
    audio.duration = duration;
    detail->audioCount = 1;
}

}  // namespace

bool IsKnownSampleFormat(const uint8_t* entry)
{
    return FindSampleFormat(entry + 4) != nullptr;
}

// The fixed fields are read without a length check, so the caller ensures the 36 bytes first.
void ApplySampleEntry(const uint8_t* entry, ProbeResult* result, MediaDetail* detail)
{
    if (const SampleFormat* format = FindSampleFormat(entry + 4)) {
        if (format->video)
            ApplyVideo(*format, entry, result, detail);
        else
            ApplyAudio(*format, entry, result, detail);
    }
    // Runs for an unknown format too, so the detail is marked as MP4 even when no codec was found.
    if (detail != nullptr) {
        detail->systemFormat = SYSTEM_MP4;
        detail->privateCount = 0;
        detail->reserved1[0] = detail->reserved1[1] = 0;
        detail->nativeFlag = 0;
    }
}

// On false both outputs are left untouched. A version other than 1 is read with the version 0
// layout. The timescale is passed on as stored, zero included, so check it before dividing.
bool ReadMediaHeaderDuration(const uint8_t* body, std::size_t length, uint32_t& timescale,
                             uint64_t& duration)
{
    if (length < 1)
        return false;
    if (body[0] == 1) {
        // Version 1: 64-bit creation and modification times and duration.
        if (length < 32)
            return false;
        timescale = Be32(body + 20);
        duration = Be64(body + 24);
        return true;
    }
    if (length < 20)
        return false;
    timescale = Be32(body + 12);
    duration = Be32(body + 16);
    return true;
}

}  // namespace mediaprobe
