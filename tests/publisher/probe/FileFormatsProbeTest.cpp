// AVI, MP3, JPEG and ASF files built by the tests, for the cases FFmpeg does not write.
#include <gtest/gtest.h>

#include "ProbeTestKit.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

namespace {

using namespace mediaprobe;
using namespace probetest;

// Goes through the whole-file entry point rather than one detector, so its size limits and its
// choice among formats apply. The temporary file is a local and lasts until the probe has
// returned.
uint32_t ProbeWithDetail(const Bytes& content, ProbeResult& result, MediaDetail& detail)
{
    const TempFile file(content);
    return ProbeFileEx(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE, &detail);
}

// `length` must not exceed data.size(): nothing clamps it, and a longer one would form an iterator
// past the end.
Bytes Prefix(const Bytes& data, std::size_t length)
{
    return Bytes(data.begin(), data.begin() + static_cast<long>(length));
}

// A codec of 0 stands for no known stream of that kind; for a refused file the two codecs are not
// compared.
struct AviCase {
    const char* name;
    std::vector<AviStream> streams;
    uint32_t answer;
    uint16_t video;
    uint16_t audio;
};

class AviFiles : public testing::TestWithParam<AviCase> {};

TEST_P(AviFiles, NameTheirStreamsOrAreRefused)
{
    const AviCase& c = GetParam();
    const Bytes data = AviFile(c.streams);
    ProbeResult result{};
    MediaDetail detail{};
    // The detector gets the bytes in memory, so the smallest size asked of a file does not come
    // into play for these short samples.
    ASSERT_EQ(DetectAviBuffer(data.data(), data.size(), &result, &detail), c.answer);
    if (c.answer != PROBE_OK)
        return;
    EXPECT_EQ(result.systemFormat, SYSTEM_AVI);
    EXPECT_EQ(result.videoCodec, c.video);
    EXPECT_EQ(result.audioCodec, c.audio);
    EXPECT_EQ(detail.systemFormat, SYSTEM_AVI);
    // The counts cover recognised streams only: a file with the handler "cvid" does hold a video
    // stream, yet 0 is expected.
    EXPECT_EQ(detail.videoCount, c.video != 0 ? 1u : 0u);
    EXPECT_EQ(detail.audioCount, c.audio != 0 ? 1u : 0u);
}

// One known stream is enough for an answer: "cvid" beside audio tag 7 passes with video 0, while
// "cvid" beside tag 0x161 is refused. Each case's name becomes part of the test's name, so it must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Riff, AviFiles,
    testing::Values(
        AviCase{"X264Alaw",
                {{"vids", "X264", 0}, {"auds", nullptr, 6}},
                PROBE_OK,
                VIDEO_H264,
                AUDIO_G711_ALAW},
        AviCase{"XvidAac",
                {{"vids", "XVID", 0}, {"auds", nullptr, 0xFF}},
                PROBE_OK,
                VIDEO_MPEG4,
                AUDIO_AAC},
        AviCase{"AudioOnly", {{"auds", nullptr, 0x50}}, PROBE_OK, 0, AUDIO_MPEG},
        AviCase{"UnknownHandlerWithAudio",
                {{"vids", "cvid", 0}, {"auds", nullptr, 7}},
                PROBE_OK,
                0,
                AUDIO_G711_ULAW},
        AviCase{"NothingKnown",
                {{"vids", "cvid", 0}, {"auds", nullptr, 0x161}},
                PROBE_NOT_RECOGNISED,
                0,
                0},
        // A subtitle stream makes the whole file unknown.
        AviCase{
            "Subtitles", {{"vids", "MJPG", 0}, {"txts", nullptr, 0}}, PROBE_NOT_RECOGNISED, 0, 0}),
    [](const testing::TestParamInfo<AviCase>& info) { return std::string(info.param.name); });

TEST(AviProbe, KeepsTheAudioFiguresOfKnownCodecsOnly)
{
    const Bytes known = AviFile({{"vids", "MJPG", 0}, {"auds", nullptr, 7}});
    ProbeResult result{};
    // The detail record is optional for this detector; only `result` is filled here.
    ASSERT_EQ(DetectAviBuffer(known.data(), known.size(), &result, nullptr), PROBE_OK);
    EXPECT_EQ(result.audioChannels, 1);
    EXPECT_EQ(result.audioBitsPerSample, 8);
    EXPECT_EQ(result.audioSampleRate, 8000u);
    // Bytes per second, not bits: 8000 samples x 1 channel x 8 bits / 8 = 8000.
    EXPECT_EQ(result.audioBitRate, 8000u);
    EXPECT_EQ(result.videoExtra, 25);
    const Bytes unknown = AviFile({{"vids", "MJPG", 0}, {"auds", nullptr, 0x161}});
    // `result` still holds the figures of the first file, so the zeros below also show that the
    // detector does not leave an earlier answer's audio in place.
    ASSERT_EQ(DetectAviBuffer(unknown.data(), unknown.size(), &result, nullptr), PROBE_OK);
    EXPECT_EQ(result.audioCodec, 0);
    EXPECT_EQ(result.audioSampleRate, 0u);
    EXPECT_EQ(result.audioBitRate, 0u);
}

TEST(AviProbe, DescribesTheVideoInTheDetail)
{
    ProbeResult result{};
    MediaDetail detail{};
    // A file needs a kibibyte to be taken for AVI.
    ASSERT_EQ(ProbeWithDetail(AviFile({{"vids", "H264", 0}}, 1024), result, detail), PROBE_OK);
    EXPECT_EQ(detail.video[0].codec, VIDEO_H264);
    EXPECT_EQ(detail.video[0].width, 160u);
    EXPECT_EQ(detail.video[0].height, 120u);
    EXPECT_EQ(detail.video[0].frameRate, 25u);
    EXPECT_EQ(detail.video[0].frameCount, 50u);
    // 50 frames at 25 a second last 2000 ms.
    EXPECT_EQ(detail.video[0].durationMs, 2000u);
    // The same stream without the 1024 stays below the kibibyte, so only the size accounts for the
    // refusal.
    EXPECT_EQ(ProbeWithDetail(AviFile({{"vids", "H264", 0}}), result, detail),
              PROBE_NOT_RECOGNISED);
}

// The detector reads the file's first mebibyte: a header list longer than that is not read.
TEST(AviProbe, RefusesAHeaderListBeyondTheFirstMebibyte)
{
    ProbeResult result{};
    MediaDetail detail{};
    // A mebibyte is 1048576 bytes: 1000000 leaves room for the rest of the headers, while the
    // 1100000 below cannot fit.
    const Bytes fits = AviFile({{"vids", "MJPG", 0}}, 1000000);
    EXPECT_EQ(ProbeWithDetail(fits, result, detail), PROBE_OK);
    const Bytes beyond = AviFile({{"vids", "MJPG", 0}}, 1100000);
    EXPECT_EQ(ProbeWithDetail(beyond, result, detail), PROBE_NOT_RECOGNISED);
}

TEST(AviProbe, RefusesAHeaderListCutShort)
{
    const Bytes whole = AviFile({{"vids", "MJPG", 0}, {"auds", nullptr, 7}});
    // The cuts run from inside the first twelve bytes to 120 bytes before the end. The last one
    // follows the size of the built file, so it moves if the builder's output changes.
    for (std::size_t length :
         {std::size_t{11}, std::size_t{40}, std::size_t{120}, whole.size() - 120}) {
        // The cut is a copy of its own, so a read past `length` leaves the vector instead of
        // quietly finding the rest of the whole file.
        const Bytes cut = Prefix(whole, length);
        ProbeResult result{};
        EXPECT_NE(DetectAviBuffer(cut.data(), cut.size(), &result, nullptr), PROBE_OK) << length;
    }
}

// The two indexes are the codes put into the frame headers; `bitRate` (kbit/s), `sampleRate` (Hz)
// and `seconds` are what the probe must make of them.
struct Mp3Case {
    const char* name;
    int layer;
    int bitRateIndex;
    int rateIndex;
    int frames;
    uint32_t bitRate;
    uint32_t sampleRate;
    uint32_t seconds;
};

class Mp3Files : public testing::TestWithParam<Mp3Case> {};

TEST_P(Mp3Files, GiveEachLayersBitRateAndTheDuration)
{
    const Mp3Case& c = GetParam();
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(ProbeWithDetail(Mp3File(true, c.layer, c.bitRateIndex, c.rateIndex, c.frames), result,
                              detail),
              PROBE_OK);
    EXPECT_EQ(detail.systemFormat, SYSTEM_MP3);
    EXPECT_EQ(detail.audio[0].codec, AUDIO_MPEG);
    EXPECT_EQ(detail.audio[0].bitRate, c.bitRate);
    EXPECT_EQ(detail.audio[0].sampleRate, c.sampleRate);
    EXPECT_EQ(detail.audio[0].channels, 1);
    // Whole seconds, rounded down: 200 x 1152 / 48000 = 4.8 gives 4, and 200 x 1152 / 44100 = 5.2
    // gives 5.
    EXPECT_EQ(detail.audio[0].duration, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Frames, Mp3Files,
                         testing::Values(
                             // 1000 x 1152 / 44100 = 26.1 s.
                             Mp3Case{"LayerIII", 3, 9, 0, 1000, 128, 44100, 26},
                             Mp3Case{"LayerIIIHighest", 3, 14, 1, 200, 320, 48000, 4},
                             Mp3Case{"LayerII", 2, 14, 1, 200, 384, 48000, 4},
                             Mp3Case{"LayerIIMiddle", 2, 5, 0, 200, 80, 44100, 5},
                             // 500 x 384 / 48000 = 4 s.
                             Mp3Case{"LayerI", 1, 14, 1, 500, 448, 48000, 4}),
                         [](const testing::TestParamInfo<Mp3Case>& info) {
                             return std::string(info.param.name);
                         });

// The first file differs from the accepted LayerIII case only in lacking the tag. The second has
// the tag but just 30 x 1152 / 44100 = 0.78 s of sound.
TEST(Mp3Probe, NeedsTheId3TagAndEnoughFrames)
{
    ProbeResult result{};
    MediaDetail detail{};
    EXPECT_EQ(ProbeWithDetail(Mp3File(false, 3, 9, 0, 1000), result, detail), PROBE_NOT_RECOGNISED);
    // Fewer than a second of frames gives a duration of 0.
    EXPECT_EQ(ProbeWithDetail(Mp3File(true, 3, 9, 0, 30), result, detail), PROBE_NOT_RECOGNISED);
}

TEST(Mp3Probe, RefusesToRunWithoutItsRecords)
{
    const TempFile file(Mp3File(true, 3, 9, 0, 100));
    std::FILE* open = OpenFileUtf8(file.path());
    ASSERT_NE(open, nullptr);
    MediaDetail detail{};
    // Far smaller than one of these frames (144 x 128000 / 44100, about 417 bytes), so frames must
    // be followed across reads.
    uint8_t buffer[64];
    EXPECT_EQ(DetectMp3File(open, nullptr, buffer, sizeof buffer), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(DetectMp3File(open, &detail, nullptr, sizeof buffer), PROBE_ERR_ARGUMENT);
    // A small buffer only makes the scan read the file in more pieces.
    ASSERT_EQ(DetectMp3File(open, &detail, buffer, sizeof buffer), PROBE_OK);
    // 100 x 1152 / 44100 = 2.6 s, rounded down.
    EXPECT_EQ(detail.audio[0].duration, 2u);
    std::fclose(open);
}

// A baseline frame header of the picture's size with `components` components.
Bytes Jpeg(uint16_t width, uint16_t height, uint8_t components, uint8_t thirdId = 3)
{
    // The segment before the frame header has length 4, which counts its own two bytes. The
    // additional 0xFF ahead of 0xFF 0xC0 is a fill byte, which a reader has to skip to find the
    // marker.
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0xC0};
    // The length counts itself (2), the precision (1), height and width (4), the component count
    // (1) and 3 bytes per component: 17 for three.
    PutBe16(out, 8u + 3u * components);
    out.push_back(8);
    // The frame header stores the height before the width; swapping them would give 480 x 640.
    PutBe16(out, height);
    PutBe16(out, width);
    out.push_back(components);
    // `thirdId` matters only when there are three components; the others are numbered from 1.
    for (uint8_t i = 1; i <= components; ++i)
        out.insert(out.end(), {static_cast<uint8_t>(i == 3 ? thirdId : i), 0x11, 0});
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

struct JpegCase {
    const char* name;
    Bytes data;
    uint32_t answer;
};

class JpegFiles : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegFiles, NeedABaselineColourFrame)
{
    const JpegCase& c = GetParam();
    ProbeResult result{};
    MediaDetail detail{};
    const uint32_t answer = ProbeWithDetail(c.data, result, detail);
    // A refused case carries PROBE_ERR_FILE, but the whole-file probe reports
    // PROBE_NOT_RECOGNISED, so each failure is compared with that.
    ASSERT_EQ(answer, c.answer == PROBE_OK ? PROBE_OK : PROBE_NOT_RECOGNISED);
    if (c.answer == PROBE_OK) {
        EXPECT_EQ(detail.systemFormat, SYSTEM_JPEG);
        EXPECT_EQ(detail.video[0].width, 640u);
        EXPECT_EQ(detail.video[0].height, 480u);
    }
}

// Apart from Baseline, each case breaks one condition. FrameCut keeps 20 of 30 bytes: the frame
// header announces 17 bytes from offset 11, and only 9 of them are left, ending at the first
// component's id.
INSTANTIATE_TEST_SUITE_P(
    Markers, JpegFiles,
    testing::Values(JpegCase{"Baseline", Jpeg(640, 480, 3), PROBE_OK},
                    JpegCase{"EndFirst", Bytes{0xFF, 0xD9, 0xFF, 0xC0, 0, 17, 8}, PROBE_ERR_FILE},
                    JpegCase{"NoMarker", Bytes{0xD8, 0xD8, 0xFF, 0xC0, 0, 17, 8}, PROBE_ERR_FILE},
                    JpegCase{"Grey", Jpeg(640, 480, 1), PROBE_ERR_FILE},
                    JpegCase{"ThirdIdNot3", Jpeg(640, 480, 3, 5), PROBE_ERR_FILE},
                    JpegCase{"FrameCut", Prefix(Jpeg(640, 480, 3), 20), PROBE_ERR_FILE}),
    [](const testing::TestParamInfo<JpegCase>& info) { return std::string(info.param.name); });

// ASF: the header object, then objects by their sizes.
Bytes AsfHeader(uint64_t size, const Bytes& objects)
{
    // 16 bytes of GUID, 8 of size, 4 of object count and 2 more make the 30 bytes that the sizes
    // in the test below start from.
    Bytes out = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                 0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    // The size is the caller's word and is not checked against `objects`, which lets a test
    // announce more or less than it writes.
    PutLe64(out, size);
    // The object count stays 0 even when objects follow; the test expects such headers to be
    // accepted, so the walk has to go by sizes.
    PutLe32(out, 0);
    out.insert(out.end(), {1, 2});
    Append(out, objects);
    return out;
}

// The object really takes 24 + `bodySize` bytes, whatever `size` claims: a body of 16 matches a
// size of 40.
Bytes AsfObject(uint8_t firstGuidByte, uint64_t size, std::size_t bodySize)
{
    Bytes out(16, firstGuidByte);
    PutLe64(out, size);
    out.resize(out.size() + bodySize, 0);
    return out;
}

TEST(AsfProbe, WalksTheHeaderObjectsByTheirSizes)
{
    MediaDetail detail{};
    // Calls the ASF detector directly, which keeps PROBE_ERR_FILE and PROBE_NOT_RECOGNISED apart.
    // The file is closed before its temporary file goes away.
    const auto detect = [&detail](const Bytes& data) {
        const TempFile file(data);
        std::FILE* open = OpenFileUtf8(file.path());
        const uint32_t answer = DetectAsfFile(open, &detail);
        std::fclose(open);
        return answer;
    };
    EXPECT_EQ(detect(AsfHeader(30, {})), PROBE_OK);
    EXPECT_EQ(detail.systemFormat, SYSTEM_ASF);
    EXPECT_EQ(detect(AsfHeader(30 + 40, AsfObject(7, 40, 16))), PROBE_OK);
    // An object of size 0 takes all that remains.
    EXPECT_EQ(detect(AsfHeader(30 + 40, AsfObject(7, 0, 16))), PROBE_OK);
    // One byte less than the header object's own 30.
    EXPECT_EQ(detect(AsfHeader(29, {})), PROBE_NOT_RECOGNISED);
    // The object is complete in the file with 24 + 24 = 48 bytes, but the header leaves only 40
    // for it.
    EXPECT_EQ(detect(AsfHeader(30 + 40, AsfObject(7, 48, 24))), PROBE_NOT_RECOGNISED);
    // A size of 12 is less than the 24 bytes of the object's own GUID and size.
    EXPECT_EQ(detect(AsfHeader(30 + 40, AsfObject(7, 12, 16))), PROBE_NOT_RECOGNISED);
    // The objects the header announces are not in the file.
    EXPECT_EQ(detect(AsfHeader(30 + 4000, AsfObject(7, 4000, 16))), PROBE_ERR_FILE);
    Bytes wrongGuid = AsfHeader(30, {});
    wrongGuid[0] = 0x31;
    EXPECT_EQ(detect(wrongGuid), PROBE_ERR_FILE);
    // A null file gets the answer for an unknown format, not an argument error.
    EXPECT_EQ(DetectAsfFile(nullptr, &detail), PROBE_NOT_RECOGNISED);
}

}  // namespace
