// The RTP-to-FLV step without sockets: every frame of a fixture becomes one tag, in decoding order
// with growing decoding times and non-negative composition times, after its sequence header.
#include <gtest/gtest.h>

#include "RavhostTestKit.h"
#include "TestEnv.h"
#include "rtmp/FlvTagMaker.h"

namespace ravhosttest {
namespace {

using ravhost::FlvTag;
using ravhost::FlvTagMaker;

std::vector<FlvTag> MakeTags(const TestStream& stream)
{
    FlvTagMaker maker(stream.header);
    std::vector<FlvTag> tags;
    for (const Packet& packet : stream.packets)
        EXPECT_TRUE(maker.Feed(packet.bytes.data(), packet.bytes.size(), tags));
    maker.Flush(tags);
    return tags;
}

int32_t Composition(const FlvTag& tag)
{
    const int32_t raw = (tag.body[2] << 16) | (tag.body[3] << 8) | tag.body[4];
    return raw >= 0x800000 ? raw - 0x1000000 : raw;
}

}  // namespace

TEST(FlvTagMaker, EveryFrameBecomesOneTagInDecodingOrder)
{
    const TestStream stream = MakeStream(testenv::Fixture("h264_alaw.mkv"), AUDIO_G711_ALAW);
    const std::vector<FlvTag> tags = MakeTags(stream);
    int video = 0;
    int audio = 0;
    bool configFirst = false;
    uint32_t lastVideo = 0;
    for (const FlvTag& tag : tags) {
        if (tag.type == ravhost::RTMP_AUDIO) {
            ++audio;
            EXPECT_EQ(0x72, tag.body[0]);  // A-law, 16 bit, mono
            continue;
        }
        if (tag.sequenceHeader) {
            configFirst = configFirst || video == 0;
            EXPECT_EQ(1, tag.body[5]);  // configuration version
            continue;
        }
        EXPECT_EQ(video == 0 ? 0x17 : tag.body[0], tag.body[0]);
        EXPECT_GE(tag.timestamp, lastVideo);
        EXPECT_GE(Composition(tag), 0);
        lastVideo = tag.timestamp;
        ++video;
    }
    EXPECT_TRUE(configFirst);
    EXPECT_EQ(stream.videoFrames, video);
    EXPECT_EQ(stream.audioFrames, audio);
}

TEST(FlvTagMaker, AacGetsItsAudioSpecificConfig)
{
    // 44.1 kHz mono AAC LC: object type 2, rate index 4, one channel.
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264,
                             AUDIO_AAC, 1, 16, 44100, 0);
    FlvTag tag;
    ASSERT_TRUE(FlvTagMaker(header).AacSequenceHeader(tag));
    EXPECT_EQ((std::vector<uint8_t>{0xAF, 0, 0x12, 0x08}), tag.body);
}

TEST(FlvTagMaker, OnlyCodecsThatFlvCarries)
{
    struct Case {
        uint16_t video;
        uint16_t audio;
        bool supported;
    } cases[] = {
        {VIDEO_H264, AUDIO_NONE, true},      {VIDEO_H264, AUDIO_G711_ALAW, true},
        {VIDEO_H264, AUDIO_G711_ULAW, true}, {VIDEO_H264, AUDIO_AAC, true},
        {VIDEO_H265, AUDIO_NONE, false},     {VIDEO_H264, AUDIO_G726_16, false},
        {VIDEO_NONE, AUDIO_AAC, false},
    };
    for (const Case& c : cases) {
        const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, c.video,
                                 c.audio, 1, 16, 8000, 0);
        EXPECT_EQ(c.supported, FlvTagMaker::Supports(header)) << c.video << "/" << c.audio;
    }
}

TEST(FlvTagMaker, BytesThatAreNotRtpAreRefused)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264, 0,
                             0, 0, 0, 0);
    FlvTagMaker maker(header);
    std::vector<FlvTag> tags;
    const uint8_t shortPacket[] = {0x80, 96, 0, 1};
    const uint8_t version1[12] = {0x40, 96};
    EXPECT_FALSE(maker.Feed(shortPacket, sizeof shortPacket, tags));
    EXPECT_FALSE(maker.Feed(version1, sizeof version1, tags));
    EXPECT_TRUE(tags.empty());
}

}  // namespace ravhosttest
