// The RTP-to-FLV step without sockets: every frame of a fixture becomes one tag, in decoding order
// with growing decoding times and non-negative composition times, after its sequence header; AAC
// frames of recordings go raw, after a sequence header for each configuration their headers agree
// on and for each change of the channels their frames hold.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

#include "RavhostTestKit.h"
#include "TestEnv.h"
#include "media/rtp/RtpCodecFactory.h"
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

// Raw AAC's sequence header names what the stream was described with (the media header, or the
// configuration a session description announced) with the channels the frames hold: a camera that
// announces stereo and sends mono is played in one ear when told stereo.
TEST(FlvTagMaker, RawAacGetsTheAudioSpecificConfigOfTheMediaHeader)
{
    // 44.1 kHz mono AAC LC: object type 2, rate index 4, one channel.
    const TestStream stream = MakeStream(testenv::Fixture("h264_aac.mp4"), AUDIO_AAC);
    const struct {
        const char* name;
        uint8_t headerChannels;
        std::vector<uint8_t> announced;
    } cases[] = {
        {"the media header's", 1, {}},
        {"stereo in the media header", 2, {}},
        {"stereo announced", 2, {0x12, 0x10}},
    };
    for (const auto& c : cases) {
        MediaHeader header = stream.header;
        header.audioChannels = c.headerChannels;
        FlvTagMaker maker(header);
        maker.SetAudioConfig(c.announced);
        std::vector<FlvTag> tags;
        for (const Packet& packet : stream.packets)
            EXPECT_TRUE(maker.Feed(packet.bytes.data(), packet.bytes.size(), tags));
        std::vector<std::vector<uint8_t>> configs;
        for (const FlvTag& tag : tags) {
            if (tag.type == ravhost::RTMP_AUDIO && tag.sequenceHeader)
                configs.push_back(tag.body);
        }
        EXPECT_EQ((std::vector<std::vector<uint8_t>>{{0xAF, 0, 0x12, 0x08}}), configs) << c.name;
    }
}

namespace {
// The ADTS frames of a short AAC clip that ffmpeg encodes at that rate and channel count.
std::vector<std::vector<uint8_t>> AdtsFrames(uint32_t rate, int channels)
{
    const std::string path = ::testing::TempDir() + "flv_adts_" + std::to_string(rate) + "_" +
                             std::to_string(channels) + "_" + std::to_string(getpid()) + ".aac";
    RunCommand("ffmpeg -v error -nostdin -y -f lavfi -i sine=frequency=440:sample_rate=" +
               std::to_string(rate) + ":duration=1 -ac " + std::to_string(channels) +
               " -c:a aac -b:a 32k -f adts '" + path + "'");
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::vector<std::vector<uint8_t>> frames;
    for (std::size_t at = 0; at + 7 <= bytes.size();) {
        const std::size_t length =
            (bytes[at + 3] & 0x03) << 11 | bytes[at + 4] << 3 | bytes[at + 5] >> 5;
        if (length < 7 || at + length > bytes.size())
            break;
        frames.emplace_back(bytes.begin() + static_cast<long>(at),
                            bytes.begin() + static_cast<long>(at + length));
        at += length;
    }
    return frames;
}

// ADTS frames packed for a maker as the transform packs them: raw over RTP, one each 1024 ticks;
// with `handConfig`, the configuration their headers agree on handed over before the packets it
// describes, as the transform does for a recording.
class AacPacking {
public:
    AacPacking()
    {
        media::RtpPackerConfig config;
        config.payloadType = 97;
        m_packer = media::CreateRtpPacker("MPEG4-GENERIC", config);
    }
    void Feed(const std::vector<uint8_t>& frame, bool handConfig, FlvTagMaker& maker,
              std::vector<FlvTag>& tags)
    {
        media::AccessUnit unit;
        unit.data = frame;
        unit.timestamp = m_timestamp += 1024;
        unit.keyFrame = true;
        EXPECT_TRUE(m_packer->Feed(unit));
        if (handConfig)
            maker.SetAudioConfig(m_packer->GetAudioConfig());
        for (std::vector<uint8_t> packet; m_packer->Pull(packet);)
            EXPECT_TRUE(maker.Feed(packet.data(), packet.size(), tags));
    }

private:
    std::unique_ptr<media::RtpPacker> m_packer;
    uint32_t m_timestamp = 0;
};
}  // namespace

TEST(FlvTagMaker, AacFramesGoRawAfterASequenceHeaderForEachConfigurationTheirHeadersAgreeOn)
{
    // One stream whose sound changes its rate and channels for good three times. The header names
    // the first rate (the RTP clock) but not the channels: those come from the stream.
    const struct {
        uint32_t rate;
        int channels;
        std::vector<uint8_t> config;  // AAC LC, the rate's index, the channel configuration
    } parts[] = {
        {8000, 1, {0x15, 0x88}},
        {16000, 2, {0x14, 0x10}},
        {44100, 1, {0x12, 0x08}},
        {48000, 2, {0x11, 0x90}},
    };
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264,
                             AUDIO_AAC, 0, 16, 8000, 0);
    AacPacking packing;
    FlvTagMaker maker(header);
    std::vector<FlvTag> tags;
    std::vector<uint8_t> expected;  // the bodies of all tags, one after another
    for (const auto& part : parts) {
        const std::vector<std::vector<uint8_t>> frames = AdtsFrames(part.rate, part.channels);
        ASSERT_GT(frames.size(), 5u) << part.rate;
        expected.insert(expected.end(), {0xAF, 0});
        expected.insert(expected.end(), part.config.begin(), part.config.end());
        for (const auto& frame : frames) {
            packing.Feed(frame, true, maker, tags);
            expected.insert(expected.end(), {0xAF, 1});
            expected.insert(expected.end(), frame.begin() + 7, frame.end());
        }
    }
    std::vector<uint8_t> bodies;
    for (const FlvTag& tag : tags) {
        EXPECT_EQ(tag.sequenceHeader, tag.body[1] == 0);
        bodies.insert(bodies.end(), tag.body.begin(), tag.body.end());
    }
    EXPECT_EQ(expected, bodies);
}

// A camera announces stereo 44.1 kHz once and then sends stereo, mono and stereo frames: the
// configuration handed over never changes, the frames' channels do, and each change gets its
// sequence header before the first frame of the new channels.
TEST(FlvTagMaker, AacSequenceHeaderFollowsTheFramesChannelsUnderOneAnnouncedConfiguration)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_RTP, VIDEO_H264,
                             AUDIO_AAC, 2, 16, 44100, 0);
    AacPacking packing;
    FlvTagMaker maker(header);
    maker.SetAudioConfig({0x12, 0x10});
    std::vector<FlvTag> tags;
    for (const int channels : {2, 1, 2}) {
        const std::vector<std::vector<uint8_t>> frames = AdtsFrames(44100, channels);
        ASSERT_GT(frames.size(), 5u) << channels;
        for (const auto& frame : frames)
            packing.Feed(frame, false, maker, tags);
    }
    std::vector<std::vector<uint8_t>> headers;
    for (const FlvTag& tag : tags) {
        if (tag.type == ravhost::RTMP_AUDIO && tag.sequenceHeader)
            headers.push_back(tag.body);
    }
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{
                  {0xAF, 0, 0x12, 0x10}, {0xAF, 0, 0x12, 0x08}, {0xAF, 0, 0x12, 0x10}}),
              headers);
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
