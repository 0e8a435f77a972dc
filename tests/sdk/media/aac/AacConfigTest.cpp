// The ADTS header reader and the AudioSpecificConfig made from it or from a rate and a channel
// count: the fields and where the raw frame begins, with and without a CRC, and the headers that
// are not ADTS or whose frame is cut short; how long a frame of one to four blocks lasts.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "media/aac/AacConfig.h"
#include "sdk/media/aac/AdtsFrames.h"

namespace {

using aactest::AdtsFrame;

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

TEST(AacConfig, AdtsHeadersGiveTheirConfigurationAndWhereTheFrameBegins)
{
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        bool read;
        std::size_t headerSize;
        std::vector<uint8_t> config;
    } cases[] = {
        {"LC 44.1 kHz stereo", AdtsFrame(1, 4, 2, false, 40), true, 7, {0x12, 0x10}},
        {"LC 8 kHz mono with CRC", AdtsFrame(1, 11, 1, true, 40), true, 9, {0x15, 0x88}},
        {"Main 48 kHz 5.1", AdtsFrame(0, 3, 6, false, 40), true, 7, {0x09, 0xB0}},
        {"frame cut short", Cut(AdtsFrame(1, 4, 2, false, 40), 30), false, 0, {}},
        {"rate index without a rate", AdtsFrame(1, 13, 2, false, 40), false, 0, {}},
        {"no sync word", std::vector<uint8_t>(40, 0x55), false, 0, {}},
        {"seven bytes of six",
         std::vector<uint8_t>{0xFF, 0xF1, 0x50, 0x80, 0x00, 0xDF},
         false,
         0,
         {}},
    };
    for (const auto& c : cases) {
        media::AdtsHeader header;
        ASSERT_EQ(c.read, media::ReadAdtsHeader(c.frame.data(), c.frame.size(), header)) << c.name;
        if (!c.read)
            continue;
        EXPECT_EQ(c.headerSize, header.headerSize) << c.name;
        EXPECT_EQ(c.config, media::AudioSpecificConfig(header)) << c.name;
    }
}

// An ADTS frame lasts 1024 samples for each of its raw data blocks (one to four), at the rate its
// header names, else at the rate the stream gave; without a header or a rate it has no length.
TEST(AacConfig, AdtsFrameLastsItsBlocksAtItsRate)
{
    const auto withBlocks = [](std::vector<uint8_t> frame, unsigned blocks) {
        frame[6] = static_cast<uint8_t>(0xFC | (blocks - 1));
        return frame;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        uint32_t fallbackRate;
        int64_t ticks;
    } cases[] = {
        {"one block at 44.1 kHz", AdtsFrame(1, 4, 2, false, 40), 0, 1024 * 90000 / 44100},
        {"two blocks at 8 kHz", withBlocks(AdtsFrame(1, 11, 1, false, 40), 2), 0, 23040},
        {"four blocks at 48 kHz", withBlocks(AdtsFrame(1, 3, 2, false, 40), 4), 0, 7680},
        {"three blocks at 48 kHz with CRC", withBlocks(AdtsFrame(1, 3, 2, true, 40), 3), 0, 5760},
        {"header naming no rate, the stream's", withBlocks(AdtsFrame(1, 13, 2, false, 40), 2),
         16000, 11520},
        {"header naming no rate, none given", AdtsFrame(1, 13, 2, false, 40), 0, 0},
        {"no header", std::vector<uint8_t>(40, 0x55), 44100, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ticks, media::AdtsFrameTicks(c.frame.data(), c.frame.size(), c.fallbackRate))
            << c.name;
}

TEST(AacConfig, ARateAndChannelCountMakeAacLc)
{
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x08}), media::AacLcConfig(44100, 0));
    EXPECT_EQ((std::vector<uint8_t>{0x15, 0x90}), media::AacLcConfig(8000, 2));
    EXPECT_EQ((std::vector<uint8_t>{0x14, 0x10}), media::AacLcConfig(16000, 2));
    EXPECT_TRUE(media::AacLcConfig(22222, 1).empty());
}

// Raw frames (RTP, FLV) get the ADTS header of their stream's configuration wherever the output
// needs one: read back, it names the configuration's rate and object type (HE-AAC's LC core), the
// channels the frame itself holds, and the whole frame.
TEST(AacConfig, AConfigurationAndAFrameGiveTheFramesAdtsHeader)
{
    // A raw frame's first element id in its top three bits.
    constexpr uint8_t kSingle = 0x00;
    constexpr uint8_t kPair = 0x20;
    constexpr uint8_t kData = 0x80;
    const struct {
        const char* name;
        std::vector<uint8_t> config;
        uint8_t firstByte;
        std::size_t frameSize;
        std::vector<uint8_t> readBack;  // empty: no header
    } cases[] = {
        {"LC 16 kHz mono, a camera's", {0x14, 0x08}, kSingle, 200, {0x14, 0x08}},
        {"LC 44.1 kHz stereo", {0x12, 0x10}, kPair, 371, {0x12, 0x10}},
        {"mono frames announced as stereo", {0x12, 0x10}, kSingle, 371, {0x12, 0x08}},
        {"stereo frames announced as mono", {0x14, 0x08}, kPair, 200, {0x14, 0x10}},
        {"a data stream element says nothing", {0x12, 0x10}, kData, 371, {0x12, 0x10}},
        {"Main 48 kHz 5.1, centre first", {0x09, 0xB0}, kSingle, 40, {0x09, 0xB0}},
        {"HE-AAC goes as its LC core", {0x2B, 0x8A, 0x08, 0x00}, kSingle, 100, {0x13, 0x88}},
        {"HE-AAC v2 announced stereo", {0xEB, 0x92, 0x08, 0x00}, kSingle, 100, {0x13, 0x88}},
        {"largest frame", {0x12, 0x10}, kPair, 0x1FFF - 7, {0x12, 0x10}},
        {"frame too long", {0x12, 0x10}, kPair, 0x1FFF - 6, {}},
        {"object type ADTS cannot name", {0x33, 0x88}, kSingle, 100, {}},
        {"escaped frequency index", {0x17, 0x80}, kSingle, 100, {}},
        {"channels ADTS cannot name, stereo frame", {0x12, 0x78}, kPair, 100, {}},
        {"no configuration", {}, kSingle, 100, {}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> raw(c.frameSize, 0x21);
        raw[0] = c.firstByte;
        const std::vector<uint8_t> head = media::AdtsHeaderFor(c.config, raw.data(), raw.size());
        EXPECT_EQ(c.readBack.empty(), head.empty()) << c.name;
        if (head.empty())
            continue;
        std::vector<uint8_t> frame = head;
        frame.insert(frame.end(), raw.begin(), raw.end());
        media::AdtsHeader header;
        ASSERT_TRUE(media::ReadAdtsHeader(frame.data(), frame.size(), header)) << c.name;
        EXPECT_EQ(7U, header.headerSize) << c.name;
        EXPECT_EQ(c.readBack, media::AudioSpecificConfig(header)) << c.name;
        // A header that claimed fewer bytes would not read with a byte cut off.
        EXPECT_FALSE(media::ReadAdtsHeader(frame.data(), frame.size() - 1, header)) << c.name;
    }
}

// A frame's channels are those of its first element after the fill elements an encoder opens with
// (its name in the first frame).
TEST(AacConfig, AFramesChannelsAreThoseOfItsFirstElementAfterFill)
{
    const struct {
        const char* name;
        std::vector<uint8_t> frame;
        uint32_t channels;
    } cases[] = {
        {"a single channel", {0x00, 0x11}, 1},
        {"a channel pair", {0x20, 0x11}, 2},
        {"an empty fill element, then a single channel", {0xC0, 0x00}, 1},
        {"an empty fill element, then a channel pair", {0xC0, 0x40}, 2},
        // fill (110), count 1, the byte 0xFF, then a channel pair (001)
        {"a fill byte, then a channel pair", {0xC3, 0xFE, 0x40}, 2},
        // fill, count 15 and escape 1: 15 bytes, then a channel pair
        {"an escaped fill count, then a channel pair",
         {0xDE, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40},
         2},
        {"a fill element longer than the frame", {0xDE, 0xFF, 0x00, 0x00}, 0},
        {"a data stream element", {0x80, 0x11}, 0},
        {"no bytes", {}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.channels, media::AacFrameChannels(c.frame.data(), c.frame.size())) << c.name;
}

// The configuration an FLV sequence header gives: the stream's own, everything but its channels
// kept (HE-AAC's extension among it), the channels those the frame holds.
TEST(AacConfig, AFrameGivesItsChannelsToTheStreamConfiguration)
{
    const struct {
        const char* name;
        std::vector<uint8_t> config;
        uint8_t firstByte;
        std::vector<uint8_t> expected;
    } cases[] = {
        {"mono frames announced as stereo", {0x14, 0x10}, 0x00, {0x14, 0x08}},
        {"stereo frames as announced", {0x14, 0x10}, 0x20, {0x14, 0x10}},
        {"HE-AAC keeps its extension", {0x2B, 0x92, 0x08, 0x00}, 0x00, {0x2B, 0x8A, 0x08, 0x00}},
        {"escaped frequency index: unchanged",
         {0x17, 0x80, 0, 0, 0x10},
         0x00,
         {0x17, 0x80, 0, 0, 0x10}},
        {"no configuration", {}, 0x00, {}},
    };
    for (const auto& c : cases) {
        const uint8_t frame[] = {c.firstByte, 0x11, 0x22};
        EXPECT_EQ(c.expected, media::AacFrameConfig(c.config, frame, sizeof frame)) << c.name;
    }
}

}  // namespace
