// The records the media probe fills: the short answer every probe gives (ProbeResult) and the full
// description a caller may ask for (MediaDetail), with the answers of the entry points.
// Plain values; every code is a media header code (media/MediaHeader.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mediaprobe {

// Answers of the entry points. Detectors answer 0 for their own format and anything else otherwise.
constexpr uint32_t PROBE_OK = 0;
constexpr uint32_t PROBE_NOT_RECOGNISED = 1;
constexpr uint32_t PROBE_ERR_ARGUMENT = 0x80000001u;
constexpr uint32_t PROBE_ERR_FILE = 0x80000002u;  // cannot open, or a short read
constexpr uint32_t PROBE_ERR_SAMPLE_DESCRIPTION = 0x80000004u;

constexpr std::size_t DETAIL_ENTRIES = 8;

struct ProbeResult {
    uint8_t reserved1[2];
    uint16_t systemFormat;
    uint16_t videoCodec;
    // MP4 in memory: the video track's whole seconds; AVI: the frame rate; MPEG-2: 0x110 beside
    // H.264 without the recorder's H.264 flag; otherwise 0.
    uint16_t videoExtra;
    uint16_t audioCodec;
    uint8_t audioChannels;
    uint8_t audioBitsPerSample;
    uint32_t audioSampleRate;
    uint32_t audioBitRate;  // AVI: average bytes per second; recorder streams: bit/s
    uint16_t privateCodec;
    uint8_t reserved2[2];
};
static_assert(sizeof(ProbeResult) == 24);
static_assert(offsetof(ProbeResult, audioSampleRate) == 12);

struct VideoDetail {
    uint32_t codec;
    uint32_t durationMs;
    uint32_t frameCount;
    uint32_t width;
    uint32_t height;
    uint32_t frameRate;
    uint32_t bitRate;
};

struct AudioDetail {
    uint16_t codec;
    uint8_t channels;
    uint8_t bitsPerSample;
    uint32_t sampleRate;
    uint32_t bitRate;
    uint32_t duration;  // MP4: milliseconds; MP3: whole seconds
    uint32_t reserved;
};

struct PrivateStreamDetail {
    uint16_t codec;
    uint16_t reserved;
};

struct MediaDetail {
    uint8_t reserved1[2];
    uint16_t systemFormat;
    // 1: the recorders' own format (their stream, or their descriptors in an MPEG-2 map);
    // 3: a transport stream with map PID 0xFF or 0x62 without those descriptors; 0 otherwise.
    uint32_t nativeFlag;
    uint32_t videoCount;
    uint32_t audioCount;
    uint32_t privateCount;
    VideoDetail video[DETAIL_ENTRIES];
    AudioDetail audio[DETAIL_ENTRIES];
    PrivateStreamDetail privateStreams[DETAIL_ENTRIES];
    uint8_t reserved2[16];
};
static_assert(sizeof(MediaDetail) == 452);

}  // namespace mediaprobe
