// MP4 detection over small files and buffers built box by box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "ProbeTestKit.h"
#include "media/MediaHeader.h"
#include "probe/Detectors.h"
#include "probe/MediaProbe.h"

namespace {

using namespace mediaprobe;
using namespace probetest;

// A well-formed file type box: 8 bytes of box header and 16 of body (major brand, minor version,
// two compatible brands), 24 bytes in all. SkipsABoxByItsWhole64BitSize adds this size to find
// where its movie goes.
Bytes Ftyp()
{
    Bytes body;
    PutText(body, "isom");
    PutBe32(body, 0x200);
    PutText(body, "isomavc1");
    return Box("ftyp", body);
}

// Puts the movie before the media data. The mdat body is only zeros, since codecs and durations
// are read from moov, but the box has to be there for DetectMp4Buffer to answer.
Bytes Mp4(const Bytes& moov)
{
    Bytes out = Ftyp();
    Append(out, moov);
    Append(out, Box("mdat", Bytes(64, 0)));
    return out;
}

// The timescale is in units per second, so a duration of 90000 at 90000 lasts one second, and 25
// frames make that 25 a second. The picture size is fixed, and Mp4Formats expects it back.
Track VideoTrack(const char* format, uint32_t timescale, uint64_t duration, uint32_t frames)
{
    return {Mdhd(0, timescale, duration), Stsd({VideoSampleEntry(format, 704, 576)}), frames};
}

// Lasts four seconds at any nonzero rate: rate * 4 units at rate units a second. A rate of 0, as
// in the samr case, leaves a media header with timescale 0. The sample count stays 0, as no test
// here looks at audio frames.
Track AudioTrack(const char* format, uint16_t channels, uint16_t rate)
{
    return {Mdhd(0, rate, rate * 4ull), Stsd({AudioSampleEntry(format, channels, 16, rate)}), 0};
}

uint32_t ProbeFileWithDetail(const TempFile& file, ProbeResult& result, MediaDetail& detail)
{
    return ProbeFileEx(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE, &detail);
}

// The MP4 file detector's own answer.
uint32_t DetectMp4(const TempFile& file)
{
    std::FILE* open = OpenFileUtf8(file.path());
    if (open == nullptr)
        return PROBE_ERR_FILE;
    ProbeResult result{};
    // Calling the detector directly shows its specific refusal, which ProbeFile reports only as
    // PROBE_NOT_RECOGNISED. The handle belongs to this helper, so the answer is kept until the
    // file is closed.
    const uint32_t answer = DetectMp4File(open, &result, nullptr);
    std::fclose(open);
    return answer;
}

// The two tracks to write and the answers expected for them. The name becomes the googletest
// parameter name, so it must be unique and hold only letters, digits and underscores.
struct Mp4Case {
    const char* name;
    Track video;
    Track audio;
    uint16_t videoCodec;
    uint16_t audioCodec;
    uint8_t channels;
    uint32_t rate;
};

class Mp4Formats : public testing::TestWithParam<Mp4Case> {};

TEST_P(Mp4Formats, NameTheCodecsAndAudioParameters)
{
    const Mp4Case& c = GetParam();
    const TempFile file(Mp4(Moov({c.video, c.audio})));
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileWithDetail(file, result, detail), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MP4);
    EXPECT_EQ(result.videoCodec, c.videoCodec);
    EXPECT_EQ(result.audioCodec, c.audioCodec);
    EXPECT_EQ(result.audioChannels, c.channels);
    // Not a field of Mp4Case, because AudioTrack writes 16 into every entry it makes.
    EXPECT_EQ(result.audioBitsPerSample, 16);
    EXPECT_EQ(result.audioSampleRate, c.rate);
    EXPECT_EQ(detail.video[0].width, 704u);
    EXPECT_EQ(detail.video[0].height, 576u);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, Mp4Formats,
    testing::Values(Mp4Case{"avc1_mp4a", VideoTrack("avc1", 90000, 90000, 25),
                            AudioTrack("mp4a", 2, 48000), VIDEO_H264, AUDIO_AAC, 2, 48000},
                    Mp4Case{"hvc1_alaw", VideoTrack("hvc1", 90000, 90000, 25),
                            AudioTrack("alaw", 1, 8000), VIDEO_H265, AUDIO_G711_ALAW, 1, 8000},
                    Mp4Case{"mp4v_ulaw", VideoTrack("mp4v", 90000, 90000, 25),
                            AudioTrack("ulaw", 1, 8000), VIDEO_MPEG4, AUDIO_G711_ULAW, 1, 8000},
                    // AMR narrow band is mono 8 kHz whatever its entry's placeholder fields say.
                    Mp4Case{"jpeg_samr", VideoTrack("jpeg", 90000, 90000, 25),
                            AudioTrack("samr", 2, 0), VIDEO_MJPEG, AUDIO_AMR_NB, 1, 8000}),
    [](const testing::TestParamInfo<Mp4Case>& info) { return std::string(info.param.name); });

// Both entries are valid on their own; it is their number that is refused. The detector's own code
// is checked first, then what the public entry makes of it.
TEST(Mp4Probe, RefusesASampleDescriptionWithTwoEntries)
{
    const Track two = {
        Mdhd(0, 90000, 90000),
        Stsd({VideoSampleEntry("avc1", 320, 240), VideoSampleEntry("hvc1", 320, 240)}), 25};
    const TempFile file(Mp4(Moov({two})));
    EXPECT_EQ(DetectMp4(file), PROBE_ERR_SAMPLE_DESCRIPTION);
    ProbeResult result{};
    // The entry then goes on to the other detectors, none of which knows the file.
    EXPECT_EQ(ProbeFile(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE),
              PROBE_NOT_RECOGNISED);
}

TEST(Mp4Probe, RefusesFilesOfEightBytesOrLess)
{
    // A box with no body is just its 8-byte header, the longest file that is still refused for its
    // length.
    const TempFile file(Box("ftyp", {}));
    EXPECT_EQ(DetectMp4(file), PROBE_ERR_FILE);
    ProbeResult result{};
    EXPECT_EQ(ProbeFile(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE),
              PROBE_NOT_RECOGNISED);
}

TEST(Mp4Probe, RefusesABoxOfSizeZero)
{
    Bytes data = Mp4(Moov({VideoTrack("avc1", 90000, 90000, 25)}));
    // The first four bytes are the box size, big-endian. The format lets 0 mean "up to the end of
    // the file", but this detector refuses it, even with a complete movie behind it.
    data[0] = data[1] = data[2] = data[3] = 0;  // the file type box
    const TempFile file(data);
    EXPECT_EQ(DetectMp4(file), PROBE_ERR_FILE);
}

TEST(Mp4Probe, LeavesAnEmptyFileUnrecognised)
{
    const TempFile file(Bytes{});
    EXPECT_EQ(DetectMp4(file), PROBE_ERR_FILE);
    ProbeResult result{};
    MediaDetail detail{};
    EXPECT_EQ(ProbeFileWithDetail(file, result, detail), PROBE_NOT_RECOGNISED);
}

TEST(Mp4Probe, ReadsTheDurationOfBothMediaHeaderVersions)
{
    // Version 0 stores the duration in 32 bits and version 1 in 64, which also moves the fields
    // after the times. The same values must come back from both: 6000 / 1000 is 6 s, and 150
    // frames / 6 s is 25.
    for (int version : {0, 1}) {
        // 6 seconds at 1 kHz, 150 samples: 40 ms a frame.
        const Track video = {Mdhd(version, 1000, 6000), Stsd({VideoSampleEntry("avc1", 352, 288)}),
                             150};
        const TempFile file(Mp4(Moov({video})));
        ProbeResult result{};
        MediaDetail detail{};
        ASSERT_EQ(ProbeFileWithDetail(file, result, detail), PROBE_OK) << version;
        EXPECT_EQ(detail.video[0].durationMs, 6000u) << version;
        EXPECT_EQ(detail.video[0].frameCount, 150u) << version;
        EXPECT_EQ(detail.video[0].frameRate, 25u) << version;
    }
}

TEST(Mp4Probe, TakesTheFrameRateOf25WhenTheDurationIsUnknown)
{
    // With a timescale of 0 the 6000 units cannot be turned into time, so the duration is reported
    // as 0 and the 150 frames give no rate.
    const Track video = {Mdhd(0, 0, 6000), Stsd({VideoSampleEntry("avc1", 352, 288)}), 150};
    const TempFile file(Mp4(Moov({video})));
    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileWithDetail(file, result, detail), PROBE_OK);
    EXPECT_EQ(detail.video[0].durationMs, 0u);
    EXPECT_EQ(detail.video[0].frameRate, 25u);
}

// A box longer than 4 GiB: its 64-bit size is used whole, so the walk lands on the box after it.
TEST(Mp4Probe, SkipsABoxByItsWhole64BitSize)
{
    // The low 32 bits of this size are just 64, so a walk that dropped the high half would land 64
    // bytes on, inside the free box, and miss the movie.
    const uint64_t freeSize = (uint64_t{1} << 32) + 64;
    Bytes head = Ftyp();
    // A 32-bit size of 1 says that the real size follows the type as 64 bits.
    PutBe32(head, 1);
    PutText(head, "free");
    PutBe64(head, freeSize);
    // The size counts the box's own header, so the next box starts at 24 + 4294967360 =
    // 4294967384. Nothing is written between the two, and no mdat is added: the file entry answers
    // without one.
    const uint64_t moovAt = Ftyp().size() + freeSize;
    const TempFile file(head);
    file.WriteAt(moovAt, Moov({VideoTrack("hvc1", 90000, 90000, 25)}));
    ProbeResult result{};
    ASSERT_EQ(ProbeFile(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MP4);
    EXPECT_EQ(result.videoCodec, VIDEO_H265);
}

TEST(Mp4Probe, ReadsBoxesWith64BitSizesInsideTheMovie)
{
    // Two nested levels, minf and stbl, use the 16-byte header, so a reader that skipped 8 bytes
    // at either would miss the description. The movie has no media header either, and the codec is
    // still named.
    const Bytes stbl = LargeBox("stbl", Stsd({VideoSampleEntry("avc1", 320, 240)}));
    const Bytes moov = Box("moov", Box("trak", Box("mdia", LargeBox("minf", stbl))));
    const TempFile file(Mp4(moov));
    ProbeResult result{};
    ASSERT_EQ(ProbeFile(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE), PROBE_OK);
    EXPECT_EQ(result.videoCodec, VIDEO_H264);
}

TEST(Mp4Probe, RefusesAChildThatRunsPastItsParent)
{
    // The first 8 bytes are the movie's own header, so index 8 + 3 is the low byte of its first
    // child's big-endian size.
    Bytes moov = Moov({VideoTrack("avc1", 90000, 90000, 25)});
    // The track claims more than the movie holds.
    moov[8 + 3] = static_cast<uint8_t>(moov[8 + 3] + 16);
    const TempFile file(Mp4(moov));
    ProbeResult result{};
    EXPECT_EQ(ProbeFile(file.path(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE),
              PROBE_NOT_RECOGNISED);
}

// The recorders' header magic at the start of a file that is also a valid MP4: read as boxes,
// the header is a 1.4 GB box whose end holds the movie.
TEST(Mp4Probe, WinsOverTheRecordersHeader)
{
    Bytes head = MediaHeaderBytes(SYSTEM_NATIVE, VIDEO_H264, AUDIO_G711_ULAW);
    Append(head, GroupBytes(0x1000, 352, 288, 25, {{0x1003, Payload({0, 0, 0, 1}, 64)}}));
    head.resize(4096, 0);
    const uint64_t firstBoxSize = 0x51585642;  // "QXVB" read as a big-endian size
    const TempFile file(head);
    file.WriteAt(firstBoxSize, Moov({VideoTrack("hvc1", 90000, 90000, 25)}));

    // Shows that the native detector accepts these bytes by itself, so the MP4 answer below comes
    // from the order in which the entry asks, not from a header that failed to match.
    ProbeResult native{};
    ASSERT_EQ(DetectNativeBuffer(head.data(), head.size(), &native, nullptr), PROBE_OK);
    EXPECT_EQ(native.systemFormat, SYSTEM_NATIVE);

    ProbeResult result{};
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileWithDetail(file, result, detail), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MP4);
    EXPECT_EQ(result.videoCodec, VIDEO_H265);
    EXPECT_EQ(detail.nativeFlag, 0u);
}

TEST(Mp4Buffer, NeedsBothTheFileTypeAndTheMediaData)
{
    const Bytes moov = Moov({VideoTrack("avc1", 90000, 90000, 25)});
    Bytes withoutMdat = Ftyp();
    Append(withoutMdat, moov);
    ProbeResult result{};
    EXPECT_EQ(DetectMp4Buffer(withoutMdat.data(), withoutMdat.size(), &result),
              PROBE_NOT_RECOGNISED);
    // Two empty boxes, 16 bytes, are enough to be called MP4. The same result served the refused
    // call above, so the zero codecs also show that nothing of its avc1 track is left.
    Bytes bare = Box("ftyp", {});
    Append(bare, Box("mdat", {}));
    ASSERT_EQ(DetectMp4Buffer(bare.data(), bare.size(), &result), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MP4);
    EXPECT_EQ(result.videoCodec, 0);
    EXPECT_EQ(result.audioCodec, 0);
}

TEST(Mp4Buffer, TakesEachTracksOwnDurationAndCodecs)
{
    // Audio first, 4 s; then video, 7 s.
    const Bytes data =
        Mp4(Moov({AudioTrack("mp4a", 2, 44100), VideoTrack("avc1", 1000, 7000, 175)}));
    ProbeResult result{};
    ASSERT_EQ(ProbeBuffer(data.data(), data.size(), &result), PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MP4);
    EXPECT_EQ(result.videoCodec, VIDEO_H264);
    // For an MP4 buffer this field carries the video track's length in whole seconds: 7000 / 1000
    // = 7, not the 4 s of the audio track before it.
    EXPECT_EQ(result.videoExtra, 7);
    EXPECT_EQ(result.audioCodec, AUDIO_AAC);
    EXPECT_EQ(result.audioChannels, 2);
    EXPECT_EQ(result.audioSampleRate, 44100u);
}

TEST(Mp4Buffer, PassesOverADescriptionCutByTheBufferEnd)
{
    const Bytes whole = Mp4(Moov({VideoTrack("avc1", 90000, 90000, 25)}));
    // The array ends in a zero byte, so the search takes only its first four characters.
    const char kStsd[] = "stsd";
    const auto stsd = std::search(whole.begin(), whole.end(), kStsd, kStsd + 4);
    ASSERT_NE(stsd, whole.end());
    // Both markers, and the description's first 40 bytes of the 48 its fields span.
    Bytes cut = Box("mdat", {});
    cut.insert(cut.end(), whole.begin(), stsd + 40);
    ProbeResult result{};
    ASSERT_EQ(DetectMp4Buffer(cut.data(), cut.size(), &result), PROBE_OK);
    EXPECT_EQ(result.videoCodec, 0);
    // Counted from the letters "stsd", the type, flags and count take 12 bytes, the entry's size
    // and format 8, its common fields 8, the video fields before the picture size 16, and width
    // and height 4: 48. The format is thus already there at 40, yet no codec is named until the
    // size is complete.
    cut.insert(cut.end(), stsd + 40, stsd + 48);
    ASSERT_EQ(DetectMp4Buffer(cut.data(), cut.size(), &result), PROBE_OK);
    EXPECT_EQ(result.videoCodec, VIDEO_H264);
}

}  // namespace
