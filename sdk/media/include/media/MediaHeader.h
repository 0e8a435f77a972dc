// The 40-byte record that opens every stream and recording the suite moves between its programs and
// libraries: container format, video codec and audio codec with the audio parameters.
// A plain value; stored and sent as this little-endian memory image.
#pragma once

#include <cstddef>
#include <cstdint>

// "QXVB" as it lies in memory.
constexpr uint32_t MAGIC_MEDIA_HEADER = 0x42565851u;
constexpr uint16_t MEDIA_HEADER_VERSION = 0x0101;
constexpr std::size_t MEDIA_HEADER_SIZE = 40;

enum SystemFormat : uint16_t {
    SYSTEM_UNKNOWN = 0,
    SYSTEM_NATIVE = 1,
    SYSTEM_MPEG2_PS = 2,
    SYSTEM_MPEG2_TS = 3,
    SYSTEM_RTP = 4,
    SYSTEM_MP4 = 5,
    SYSTEM_AVI = 7,
    SYSTEM_JPEG = 8,
    SYSTEM_MP3 = 9,
    SYSTEM_ASF = 11,
};

enum VideoCodec : uint16_t {
    VIDEO_NONE = 0,
    VIDEO_LEGACY = 1,
    VIDEO_MPEG2 = 2,
    VIDEO_MPEG4 = 3,
    VIDEO_MJPEG = 4,
    VIDEO_H265 = 5,
    VIDEO_STREAM_TYPE_80 = 6,
    VIDEO_H264 = 0x100,
    VIDEO_CODE_110 = 0x110,
    VIDEO_WMV = 0x200,
    VIDEO_CODE_201 = 0x201,
    VIDEO_CODE_300 = 0x300,
};

enum AudioCodec : uint16_t {
    AUDIO_NONE = 0,
    AUDIO_PCM = 0x1000,
    AUDIO_MPEG = 0x2000,
    AUDIO_AAC = 0x2001,
    AUDIO_AMR_NB = 0x3000,
    AUDIO_CODE_4000 = 0x4000,
    AUDIO_STREAM_TYPE_9D = 0x7000,
    AUDIO_STREAM_TYPE_9C = 0x7001,
    AUDIO_G711_ULAW = 0x7110,
    AUDIO_G711_ALAW = 0x7111,
    AUDIO_G7221 = 0x7221,
    AUDIO_STREAM_TYPE_93 = 0x7231,
    AUDIO_STREAM_TYPE_96 = 0x7260,
    AUDIO_G726_16 = 0x7262,
    AUDIO_STREAM_TYPE_99 = 0x7290,
};

#pragma pack(push, 1)
struct MediaHeader {
    // A header built field by field starts as 40 zero bytes.
    MediaHeader() = default;
    MediaHeader(uint32_t magic, uint16_t version, uint16_t reserved1, uint16_t systemFormat,
                uint16_t videoCodec, uint16_t audioCodec, uint8_t audioChannels,
                uint8_t audioBitsPerSample, uint32_t audioSampleRate, uint32_t audioBitRate);

    uint32_t magic = 0;
    uint16_t version = 0;
    uint16_t reserved1 = 0;
    uint16_t systemFormat = 0;  // a SystemFormat code; unknown codes are kept unchanged
    uint16_t videoCodec = 0;    // a VideoCodec code, 0 without video
    uint16_t audioCodec = 0;    // an AudioCodec code, 0 without audio
    uint8_t audioChannels = 0;
    uint8_t audioBitsPerSample = 0;
    uint32_t audioSampleRate = 0;
    uint32_t audioBitRate = 0;
    uint8_t reserved2[16] = {};
};
#pragma pack(pop)

static_assert(sizeof(MediaHeader) == MEDIA_HEADER_SIZE, "the media header is 40 bytes");
static_assert(offsetof(MediaHeader, systemFormat) == 8);
static_assert(offsetof(MediaHeader, videoCodec) == 10);
static_assert(offsetof(MediaHeader, audioCodec) == 12);
static_assert(offsetof(MediaHeader, audioChannels) == 14);
static_assert(offsetof(MediaHeader, audioBitsPerSample) == 15);
static_assert(offsetof(MediaHeader, audioSampleRate) == 16);
static_assert(offsetof(MediaHeader, audioBitRate) == 20);
static_assert(offsetof(MediaHeader, reserved2) == 24);

// The one desktop default header (MPEG-2 PS with H.264, no audio), built before main and never changed.
const MediaHeader* GetDesktopMediaHeader();
