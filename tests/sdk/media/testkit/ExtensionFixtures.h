// What the fixture helper writes into the recordings with our extensions, so that the tests know
// what to read back: the key, the watermark and the recorder time of each key frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/rec/RecordingMetadata.h"

namespace extfixtures {

// The fixtures and how each was made: codec, with encryption or with watermark and fisheye.
struct ExtendedRecording {
    const char* name;
    const char* source;
    bool h265;
    bool encrypted;
};

const ExtendedRecording kRecordings[] = {
    {"recording_h264_ext.rec", "h264.ts", false, false},
    {"recording_h264_enc.rec", "h264.ts", false, true},
    {"recording_h265_ext.rec", "h265.ps", true, false},
    {"recording_h265_enc.rec", "h265.ps", true, true},
    {"recording_disc_ext.rec", "disc_h264.ts", false, false},
};

inline std::vector<uint8_t> Key()
{
    const std::string key = "fixture-key-0123";
    return {key.begin(), key.end()};
}

inline media::WatermarkRecord Watermark()
{
    media::WatermarkRecord w;
    w.packedTime = (24u << 26) | (5u << 22) | (6u << 17) | (7u << 12) | (8u << 6) | 9u;
    w.serialNumber = 123456789;
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    for (int i = 0; i < 6; ++i)
        w.mac[i] = mac[i];
    w.deviceType = 3;
    w.deviceInfo = 4;
    w.channel = 2;
    w.serialPrefixMarker = 'X';
    w.serialPrefix[0] = 'A';
    w.serialPrefix[1] = 'B';
    return w;
}

// 2024-05-06 07:08:09.000 plus the key frame's time stamp.
inline media::RecorderTime TimeAt(int64_t pts90k)
{
    const int64_t ms = (pts90k < 0 ? 0 : pts90k) / 90;
    media::RecorderTime t;
    t.year = 2024;
    t.month = 5;
    t.day = 6;
    t.hour = 7;
    t.minute = 8;
    t.second = static_cast<uint8_t>(9 + ms / 1000);
    t.millisecond = static_cast<uint16_t>(ms % 1000);
    return t;
}

}  // namespace extfixtures
