// The recorders' own format: the media header, the older headers and the block stream.
#include <gtest/gtest.h>

#include "ProbeTestKit.h"
#include "media/MediaHeader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

namespace {

using namespace mediaprobe;
using namespace probetest;

constexpr uint32_t kVideoGroup = 0x1000;
// The audio group and the audio frame share the value 0x1001 but go into different fields:
// GroupBytes writes a group type as 32 bits at offset 12 of the group, and a block type as 16 bits
// at the start of each block.
constexpr uint32_t kAudioGroup = 0x1001;
constexpr uint16_t kVideoFrame = 0x1003;
constexpr uint16_t kAudioFrame = 0x1001;

// One group with a single frame block: 48 bytes of group header, 20 of block header and 200 of
// payload make 268. The first payload bytes decide which video codec a case expects. A countField
// of 0 lets GroupBytes write the true block count.
Bytes VideoGroup(std::initializer_list<uint8_t> start, uint32_t countField = 0)
{
    return GroupBytes(kVideoGroup, 352, 288, 25, {{kVideoFrame, Payload(start, 200)}}, countField);
}

// Only the frame length tells the audio cases apart, since Payload fills the whole frame with
// 0x55: 640 bytes are expected to give AUDIO_G711_ULAW, 80 to give AUDIO_G7221 and 100 no codec.
Bytes AudioGroup(std::size_t frameLength)
{
    return GroupBytes(kAudioGroup, 0, 0, 0, {{kAudioFrame, Payload({}, frameLength)}});
}

// The fields after answer are compared only when it is PROBE_OK, so refused cases leave them 0.
struct StreamCase {
    const char* name;
    Bytes data;
    uint32_t answer;
    uint16_t system;
    uint16_t video;
    uint16_t audio;
    uint32_t rate;
};

class NativeStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(NativeStreams, GiveTheirCodes)
{
    const StreamCase& c = GetParam();
    ProbeResult result{};
    ASSERT_EQ(DetectNativeBuffer(c.data.data(), c.data.size(), &result, nullptr), c.answer);
    if (c.answer != PROBE_OK)
        return;
    EXPECT_EQ(result.systemFormat, c.system);
    EXPECT_EQ(result.videoCodec, c.video);
    EXPECT_EQ(result.audioCodec, c.audio);
    EXPECT_EQ(result.audioSampleRate, c.rate);
}

// With no blocks to read, the expected video goes with the older header's magic: 4WVB gives
// MPEG-4, 2WVB gives MPEG-2. TooShort is 39 bytes, one less than either header builder makes.
// GoogleTest builds test names from the name field, so each must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Buffers, NativeStreams,
    testing::Values(
        // The header alone gives its own codes.
        StreamCase{"HeaderAlone",
                   MediaHeaderBytes(SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ALAW, 1, 16, 8000),
                   PROBE_OK, SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_G711_ALAW, 8000},
        // The header, then the block stream: the stream's video, the header's audio.
        StreamCase{
            "HeaderAndBlocks",
            Join({MediaHeaderBytes(SYSTEM_MPEG2_PS, VIDEO_H265, AUDIO_G711_ALAW, 1, 16, 8000),
                  VideoGroup({0x00, 0x00, 0x01, 0xB6})}),
            PROBE_OK, SYSTEM_NATIVE, VIDEO_MPEG4, AUDIO_G711_ALAW, 8000},
        StreamCase{"HeaderAndNoBlocks",
                   Join({MediaHeaderBytes(SYSTEM_MPEG2_PS, VIDEO_H264, 0), Bytes(4000, 0x33)}),
                   PROBE_NOT_RECOGNISED, 0, 0, 0, 0},
        StreamCase{"LegacyHeaderAndBlocks",
                   Join({LegacyHeaderBytes("4XVB", 0x1001, 0x1003, 0x1014, 1, 16, 16000),
                         VideoGroup({0x00, 0x00, 0x00, 0x01})}),
                   PROBE_OK, SYSTEM_NATIVE, VIDEO_H264, AUDIO_MPEG, 16000},
        // The older header stands even when what follows is no block stream.
        StreamCase{"LegacyHeaderAndNoBlocks",
                   Join({LegacyHeaderBytes("4WVB", 0x1001, 0x1003, 0x7110, 1, 16, 8000),
                         Bytes(100, 0x33)}),
                   PROBE_OK, SYSTEM_NATIVE, VIDEO_MPEG4, AUDIO_G711_ULAW, 8000},
        StreamCase{"LegacyHeaderAlone",
                   LegacyHeaderBytes("2WVB", 0x1002, 0x1006, 0x1012, 1, 16, 16000), PROBE_OK,
                   SYSTEM_NATIVE, VIDEO_MPEG2, AUDIO_G7221, 16000},
        StreamCase{"BlocksAlone", Join({VideoGroup({0xFF, 0xD8, 0xFF, 0xFE}), AudioGroup(640)}),
                   PROBE_OK, SYSTEM_NATIVE, VIDEO_MJPEG, AUDIO_G711_ULAW, 8000},
        StreamCase{"G7221Frames", AudioGroup(80), PROBE_OK, SYSTEM_NATIVE, 0, AUDIO_G7221, 16000},
        StreamCase{"OlderVideo", VideoGroup({0x12, 0x34, 0x56, 0x78}), PROBE_OK, SYSTEM_NATIVE,
                   VIDEO_LEGACY, 0, 0},
        StreamCase{"MpegTwoVideo", VideoGroup({0x00, 0x00, 0x01, 0xB8}), PROBE_OK, SYSTEM_NATIVE,
                   VIDEO_MPEG2, 0, 0},
        // Audio frames of other lengths name no codec.
        StreamCase{"UnknownAudioLength", AudioGroup(100), PROBE_NOT_RECOGNISED, 0, 0, 0, 0},
        StreamCase{"TooShort", Bytes(39, 0), PROBE_NOT_RECOGNISED, 0, 0, 0, 0}),
    [](const testing::TestParamInfo<StreamCase>& info) { return std::string(info.param.name); });

TEST(NativeProbe, ResumesAtTheNextGroupAfterABadGroupHeader)
{
    // Four blocks in a video group is one too many: that group is passed over.
    const Bytes data = Join({VideoGroup({0x00, 0x00, 0x00, 0x01}, 0x1004), Bytes(7, 0x22),
                             VideoGroup({0x00, 0x00, 0x01, 0xB0})});
    ProbeResult result{};
    ASSERT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, nullptr), PROBE_OK);
    // The codec tells which group was read: the second starts its frame with 00 00 01 B0, while
    // the 00 00 00 01 of the refused one would have given H.264. The 7 filler bytes put the second
    // group at offset 268 + 7 = 275, so the search cannot rely on aligned steps.
    EXPECT_EQ(result.videoCodec, VIDEO_MPEG4);
}

// A raw 96x48 picture at 12 bits a pixel takes 96 * 48 * 3 / 2 = 6912 bytes, so the video payload
// of 6913 is one byte over. Its start code is a good one, which leaves the size as the reason for
// the refusal. The small picture keeps the buffer small.
TEST(NativeProbe, RefusesBlocksBeyondTheirLimits)
{
    // A video frame larger than a raw picture, an audio frame above 1 KiB.
    const Bytes bigVideo = GroupBytes(kVideoGroup, 96, 48, 25,
                                      {{kVideoFrame, Payload({0, 0, 0, 1}, 96 * 48 * 3 / 2 + 1)}});
    const Bytes bigAudio = GroupBytes(kAudioGroup, 0, 0, 0, {{kAudioFrame, Payload({}, 1025)}});
    for (const Bytes& data : {bigVideo, bigAudio}) {
        ProbeResult result{};
        EXPECT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, nullptr),
                  PROBE_NOT_RECOGNISED);
    }
}

TEST(NativeProbe, StopsAtAPayloadThatRunsPastTheData)
{
    Bytes data = VideoGroup({0x00, 0x00, 0x00, 0x01});
    // The block still announces 200 payload bytes but 199 remain. The start code is untouched, so
    // the codec could be told, and only the length check can refuse the data.
    data.resize(data.size() - 1);
    ProbeResult result{};
    EXPECT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, nullptr), PROBE_NOT_RECOGNISED);
}

TEST(NativeProbe, GivesAudioFramesTheirParameters)
{
    // Nothing in these bytes states a rate, a channel count or a sample size: the group carries
    // zeros there and the block only its type and length. The detector has to supply the figures
    // from the 640-byte frame. The expected 16000 equals 8000 samples times the 2 bytes of a
    // 16-bit sample.
    const Bytes data = AudioGroup(640);
    ProbeResult result{};
    ASSERT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, nullptr), PROBE_OK);
    EXPECT_EQ(result.audioCodec, AUDIO_G711_ULAW);
    EXPECT_EQ(result.audioSampleRate, 8000u);
    EXPECT_EQ(result.audioChannels, 1);
    EXPECT_EQ(result.audioBitsPerSample, 16);
    EXPECT_EQ(result.audioBitRate, 16000u);
}

// The header names no codec, so H.264 can come only from the frame's start code. GroupBytes stores
// the frame rate as 0x1000 + 12 = 0x100C, and the detail must give back the plain 12.
TEST(NativeProbe, TakesThePictureOfVideoGroupsIntoTheDetail)
{
    const Bytes data =
        Join({MediaHeaderBytes(SYSTEM_NATIVE, 0, 0),
              GroupBytes(kVideoGroup, 704, 576, 12, {{kVideoFrame, Payload({0, 0, 0, 1}, 64)}})});
    MediaDetail detail{};
    ASSERT_EQ(ProbeBufferDetail(data.data(), data.size(), &detail), PROBE_OK);
    EXPECT_EQ(detail.systemFormat, SYSTEM_NATIVE);
    EXPECT_EQ(detail.video[0].codec, VIDEO_H264);
    EXPECT_EQ(detail.video[0].width, 704u);
    EXPECT_EQ(detail.video[0].height, 576u);
    EXPECT_EQ(detail.video[0].frameRate, 12u);
}

// Width and height count only for PROBE_OK; a refused case returns before they are compared.
struct LegacyCase {
    uint16_t standard;
    uint32_t resolution;
    uint32_t answer;
    uint32_t width;
    uint32_t height;
};

class LegacyPictures : public testing::TestWithParam<LegacyCase> {};

// With a detail the older header's picture size must be a known one.
TEST_P(LegacyPictures, ComeFromTheResolutionTable)
{
    const LegacyCase& c = GetParam();
    // The header stands alone, so the codecs expected below follow from its magic and audio code,
    // and the picture size from the standard and resolution codes.
    const Bytes data = LegacyHeaderBytes("4ZVB", c.standard, c.resolution, 0x7111, 1, 16, 8000);
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, &detail), c.answer);
    if (c.answer != PROBE_OK)
        return;
    EXPECT_EQ(result.videoCodec, VIDEO_LEGACY);
    EXPECT_EQ(result.audioCodec, AUDIO_G711_ALAW);
    EXPECT_EQ(detail.video[0].width, c.width);
    EXPECT_EQ(detail.video[0].height, c.height);
    EXPECT_EQ(detail.audio[0].sampleRate, 8000u);
}

// A table code needs its standard: 0x1003 is 704x576 under 0x1001 but 704x480 under 0x1002, and
// the standard 0x1003 is refused. A direct size packs both numbers: 1080 << 16 | 1920 is
// 0x04380780, read back as 0x0780 = 1920 wide and 0x0438 = 1080 high. These cases have no names,
// so GoogleTest numbers them.
INSTANTIATE_TEST_SUITE_P(
    Headers, LegacyPictures,
    testing::Values(LegacyCase{0x1001, 0x1003, PROBE_OK, 704, 576},
                    LegacyCase{0x1002, 0x1003, PROBE_OK, 704, 480},
                    LegacyCase{0x1002, 0x1007, PROBE_OK, 160, 128},
                    LegacyCase{0x1001, 0x1008, PROBE_OK, 528, 384},
                    LegacyCase{0x1001, 0x1006, PROBE_ERR_ARGUMENT, 0, 0},
                    LegacyCase{0x1003, 0x1001, PROBE_ERR_ARGUMENT, 0, 0},
                    // Any other code is the size itself: width low, height high.
                    LegacyCase{0x1001, (1080u << 16) | 1920u, PROBE_OK, 1920, 1080},
                    LegacyCase{0x1001, (1080u << 16) | 4096u, PROBE_ERR_ARGUMENT, 0, 0}));

// Our recordings: a header naming a program stream, then the program stream.
TEST(NativeProbe, LeavesAHeaderBeforeAProgramStreamToTheMpeg2Detector)
{
    media::ProgramStreamWriter writer;
    const int stream = writer.AddVideoStream(VIDEO_H264);
    // The index goes into WritePacket below, so a negative one must end the test here.
    ASSERT_GE(stream, 0);
    Bytes data = MediaHeaderBytes(SYSTEM_MPEG2_PS, VIDEO_H264, 0);
    const Bytes frame = Payload({0, 0, 0, 1, 0x65}, 3000);
    media::EncodedPacket packet;
    // The packet takes a pointer into frame, so frame must outlive the WritePacket call. The 0x65
    // after its start code is the NAL header of an H.264 IDR slice, in keeping with keyFrame.
    packet.data = frame.data();
    packet.size = frame.size();
    packet.pts = 9000;
    packet.keyFrame = true;
    ASSERT_TRUE(writer.WritePacket(stream, packet, data));
    ProbeResult result{};
    // The same kind of header is accepted when nothing follows it, as in HeaderAlone. Here the
    // refusal matters: it leaves ProbeBuffer free to answer SYSTEM_MPEG2_PS from the stream behind
    // the header.
    EXPECT_EQ(DetectNativeBuffer(data.data(), data.size(), &result, nullptr), PROBE_NOT_RECOGNISED);
    ASSERT_EQ(ProbeBuffer(data.data(), data.size(), &result), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(result.videoCodec, VIDEO_H264);
}

TEST(NativeProbe, MarksAFileOfTheRecordersFormatAsNative)
{
    Bytes data = LegacyHeaderBytes("4XVB", 0x1001, 0x1001, 0x7110, 1, 16, 8000);
    // Whole groups are added until the size reaches 4096: 40 header bytes and 16 groups of 268
    // give 4328, so no group is cut.
    while (data.size() < 4096)
        Append(data, VideoGroup({0x00, 0x00, 0x00, 0x01}));
    // The file is removed when this object goes out of scope, so it has to live past the probe
    // call.
    const TempFile file(data);
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileEx(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE, &detail),
              PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_NATIVE);
    EXPECT_EQ(result.videoCodec, VIDEO_H264);
    EXPECT_EQ(result.audioCodec, AUDIO_G711_ULAW);
    EXPECT_EQ(detail.nativeFlag, 1u);
    EXPECT_EQ(detail.video[0].width, 352u);
}

}  // namespace
