// A sound frame's length, read from the frame: MPEG audio of each version and layer, ADTS AAC of
// one and several blocks, G.711 by its bytes, and frames that tell nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "SoundFrameLength.h"
#include "media/MediaHeader.h"

namespace {

struct Case {
    const char* what;
    uint16_t codec;
    std::vector<uint8_t> frame;
    uint32_t headerRate;
    int64_t ticks;
};

TEST(SoundFrameLength, EachCodecsFrameIsTimedByItsOwnHeader)
{
    const std::vector<Case> cases = {
        // MPEG-1 Layer II, 48 kHz: 1152 samples.
        {"mp2 48 kHz", AUDIO_MPEG, {0xFF, 0xFD, 0x84, 0x04}, 0, 2160},
        // MPEG-1 Layer II, 44.1 kHz.
        {"mp2 44.1 kHz", AUDIO_MPEG, {0xFF, 0xFD, 0x80, 0x04}, 48000, 2351},
        // MPEG-2 (half rates) Layer II, 24 kHz: still 1152 samples.
        {"mp2 lsf 24 kHz", AUDIO_MPEG, {0xFF, 0xF5, 0x84, 0x04}, 0, 4320},
        // MPEG-2 Layer III, 24 kHz: 576 samples.
        {"mp3 lsf 24 kHz", AUDIO_MPEG, {0xFF, 0xF3, 0x84, 0x04}, 0, 2160},
        // MPEG-1 Layer III, 48 kHz: 1152 samples.
        {"mp3 48 kHz", AUDIO_MPEG, {0xFF, 0xFB, 0x84, 0x04}, 0, 2160},
        // MPEG-2.5 Layer III, 8 kHz: 576 samples.
        {"mp3 8 kHz", AUDIO_MPEG, {0xFF, 0xE3, 0x88, 0x04}, 0, 6480},
        // MPEG-1 Layer I, 32 kHz: 384 samples.
        {"mp1 32 kHz", AUDIO_MPEG, {0xFF, 0xFF, 0x88, 0x04}, 0, 1080},
        // Damaged: no sync word, the reserved version, the reserved layer, the reserved rate.
        {"mp2 no sync", AUDIO_MPEG, {0xFF, 0x0D, 0x84, 0x04}, 48000, 0},
        {"mpeg reserved version", AUDIO_MPEG, {0xFF, 0xED, 0x84, 0x04}, 48000, 0},
        {"mpeg reserved layer", AUDIO_MPEG, {0xFF, 0xF9, 0x84, 0x04}, 48000, 0},
        {"mpeg reserved rate", AUDIO_MPEG, {0xFF, 0xFD, 0x8C, 0x04}, 48000, 0},
        {"mpeg cut short", AUDIO_MPEG, {0xFF, 0xFD, 0x84}, 48000, 0},
        // ADTS AAC, 48 kHz: one block of 1024 samples, and two.
        {"aac one block", AUDIO_AAC, {0xFF, 0xF1, 0x4C, 0x80, 0x01, 0x7F, 0xFC}, 0, 1920},
        {"aac two blocks", AUDIO_AAC, {0xFF, 0xF1, 0x4C, 0x80, 0x01, 0x7F, 0xFD}, 0, 3840},
        // G.711: a byte a sample at 8 kHz.
        {"alaw 40 ms", AUDIO_G711_ALAW, std::vector<uint8_t>(320, 0xD5), 8000, 3600},
        {"ulaw 20 ms", AUDIO_G711_ULAW, std::vector<uint8_t>(160, 0xFF), 8000, 1800},
        // A codec whose frames do not tell their length.
        {"unknown", 0, {0xFF, 0xFD, 0x84, 0x04}, 48000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.ticks,
                  morvex::SoundFrameTicks(c.codec, c.frame.data(), c.frame.size(), c.headerRate))
            << c.what;
    }
}

}  // namespace
