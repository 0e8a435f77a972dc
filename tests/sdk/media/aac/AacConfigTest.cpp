// The ADTS header reader and the AudioSpecificConfig made from it or from a rate and a channel
// count: the fields and where the raw frame begins, with and without a CRC, and the headers that
// are not ADTS or whose frame is cut short.
#include <gtest/gtest.h>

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

TEST(AacConfig, ARateAndChannelCountMakeAacLc)
{
    EXPECT_EQ((std::vector<uint8_t>{0x12, 0x08}), media::AacLcConfig(44100, 0));
    EXPECT_EQ((std::vector<uint8_t>{0x15, 0x90}), media::AacLcConfig(8000, 2));
    EXPECT_EQ((std::vector<uint8_t>{0x14, 0x10}), media::AacLcConfig(16000, 2));
    EXPECT_TRUE(media::AacLcConfig(22222, 1).empty());
}

// Raw frames (RTP, FLV) get the ADTS header of their stream's configuration wherever the output
// needs one: read back, it names the same configuration and the whole frame.
TEST(AacConfig, AConfigurationGivesTheAdtsHeaderOfARawFrame)
{
    const struct {
        const char* name;
        std::vector<uint8_t> config;
        std::size_t frameSize;
        std::vector<uint8_t> readBack;  // empty: no header
    } cases[] = {
        {"LC 16 kHz mono, a camera's", {0x14, 0x08}, 200, {0x14, 0x08}},
        {"LC 44.1 kHz stereo", {0x12, 0x10}, 371, {0x12, 0x10}},
        {"Main 48 kHz 5.1", {0x09, 0xB0}, 40, {0x09, 0xB0}},
        {"HE-AAC goes as its LC core", {0x2B, 0x8A, 0x08, 0x00}, 100, {0x13, 0x88}},
        {"largest frame", {0x12, 0x10}, 0x1FFF - 7, {0x12, 0x10}},
        {"frame too long", {0x12, 0x10}, 0x1FFF - 6, {}},
        {"object type ADTS cannot name", {0x33, 0x88}, 100, {}},
        {"escaped frequency index", {0x17, 0x80}, 100, {}},
        {"no configuration", {}, 100, {}},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> head = media::AdtsHeaderFor(c.config, c.frameSize);
        EXPECT_EQ(c.readBack.empty(), head.empty()) << c.name;
        if (head.empty())
            continue;
        std::vector<uint8_t> frame = head;
        frame.resize(head.size() + c.frameSize, 0x21);
        media::AdtsHeader header;
        ASSERT_TRUE(media::ReadAdtsHeader(frame.data(), frame.size(), header)) << c.name;
        EXPECT_EQ(7U, header.headerSize) << c.name;
        EXPECT_EQ(c.readBack, media::AudioSpecificConfig(header)) << c.name;
        // A header that claimed fewer bytes would not read with a byte cut off.
        EXPECT_FALSE(media::ReadAdtsHeader(frame.data(), frame.size() - 1, header)) << c.name;
    }
}

}  // namespace
