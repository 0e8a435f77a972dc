// The probe's file entries over media written by FFmpeg and by our own recording writer: the
// codes each container and codec gives, and the entries' argument and file errors.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "media/MediaHeader.h"
#include "probe/MediaProbe.h"

namespace {

using namespace mediaprobe;

std::string ProbeFixture(const std::string& name)
{
    return testenv::Fixture("probe/" + name);
}

// A test name from a file name: its letters and digits.
std::string CaseName(const char* file)
{
    std::string name;
    for (const char* p = file; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name.push_back(*p);
    }
    return name;
}

struct FileCase {
    const char* file;
    uint16_t system;
    uint16_t video;
    uint16_t videoExtra;
    uint16_t audio;
    uint8_t channels;
    uint8_t bits;
    uint32_t rate;
    uint32_t audioBitRate;
};

void PrintTo(const FileCase& c, std::ostream* os)
{
    *os << c.file;
}

class ProbeFileTable : public testing::TestWithParam<FileCase> {};

TEST_P(ProbeFileTable, GivesTheCodesOfEachContainerAndCodec)
{
    const FileCase& c = GetParam();
    const std::string path = c.file[0] == '/' ? testenv::Fixture(c.file + 1) : ProbeFixture(c.file);
    ProbeResult result{};
    ASSERT_EQ(ProbeFile(path.c_str(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE), PROBE_OK)
        << path;
    EXPECT_EQ(result.systemFormat, c.system);
    EXPECT_EQ(result.videoCodec, c.video);
    EXPECT_EQ(result.videoExtra, c.videoExtra);
    EXPECT_EQ(result.audioCodec, c.audio);
    EXPECT_EQ(result.audioChannels, c.channels);
    EXPECT_EQ(result.audioBitsPerSample, c.bits);
    EXPECT_EQ(result.audioSampleRate, c.rate);
    EXPECT_EQ(result.audioBitRate, c.audioBitRate);
}

// A leading '/' names a file of the shared media fixture.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProbeFileTable,
    testing::Values(
        FileCase{"h264_aac.mp4", SYSTEM_MP4, VIDEO_H264, 0, AUDIO_AAC, 2, 16, 44100, 0},
        FileCase{"h265.mp4", SYSTEM_MP4, VIDEO_H265, 0, AUDIO_NONE, 0, 0, 0, 0},
        FileCase{"mpeg4_alaw.mov", SYSTEM_MP4, VIDEO_MPEG4, 0, AUDIO_G711_ALAW, 1, 16, 8000, 0},
        FileCase{"mjpeg_ulaw.avi", SYSTEM_AVI, VIDEO_MJPEG, 25, AUDIO_G711_ULAW, 1, 8, 8000, 8000},
        FileCase{"h264_mp3.avi", SYSTEM_AVI, VIDEO_H264, 25, AUDIO_MPEG, 1, 0, 44100, 8000},
        FileCase{"mpeg4_pcm.avi", SYSTEM_AVI, VIDEO_MPEG4, 25, AUDIO_PCM, 1, 16, 8000, 16000},
        // Without the recorders' descriptors the sound's own ADTS header describes it.
        FileCase{"h264_aac.ts", SYSTEM_MPEG2_TS, VIDEO_H264, VIDEO_CODE_110, AUDIO_AAC, 1, 16,
                 44100, 0},
        // A program map of 62 streams, over two packets.
        FileCase{"h264_aac_many_pids.ts", SYSTEM_MPEG2_TS, VIDEO_H264, VIDEO_CODE_110, AUDIO_AAC, 1,
                 16, 44100, 0},
        // The sound named first by the second program map, 2 s in.
        FileCase{"/late_sound.ts", SYSTEM_MPEG2_TS, VIDEO_H264, VIDEO_CODE_110, AUDIO_AAC, 1, 16,
                 44100, 0},
        // A program map of 380 streams: nearly 2 KB over eleven packets, past the standard's
        // bound of a map section, as recorders write it.
        FileCase{"/h264_aac_380_pids.ts", SYSTEM_MPEG2_TS, VIDEO_H264, VIDEO_CODE_110, AUDIO_AAC, 1,
                 16, 44100, 0},
        // Our recordings: the media header, then the program stream our writer makes.
        FileCase{"/recording_h264_ext.rec", SYSTEM_MPEG2_PS, VIDEO_H264, VIDEO_CODE_110, AUDIO_NONE,
                 0, 0, 0, 0},
        FileCase{"/recording_h265_ext.rec", SYSTEM_MPEG2_PS, VIDEO_H265, 0, AUDIO_NONE, 0, 0, 0, 0},
        // MPEG-1 system streams without a stream map, as ffmpeg writes them, alone and after
        // our media header: their packets name the streams.
        FileCase{"/h264.ps", SYSTEM_MPEG2_PS, VIDEO_H264, VIDEO_CODE_110, AUDIO_NONE, 0, 0, 0, 0},
        FileCase{"/h265.ps", SYSTEM_MPEG2_PS, VIDEO_H265, 0, AUDIO_NONE, 0, 0, 0, 0},
        FileCase{"/recording_h264.rec", SYSTEM_MPEG2_PS, VIDEO_H264, VIDEO_CODE_110, AUDIO_NONE, 0,
                 0, 0, 0},
        FileCase{"/h264_ulaw.mov", SYSTEM_MP4, VIDEO_H264, 0, AUDIO_G711_ULAW, 1, 16, 8000, 0}),
    [](const testing::TestParamInfo<FileCase>& info) { return CaseName(info.param.file); });

struct DetailCase {
    const char* file;
    uint16_t system;
    uint32_t videoCount;
    uint32_t videoCodec;
    uint32_t width;
    uint32_t height;
    uint32_t frameRate;
    uint32_t audioCount;
    uint16_t audioCodec;
    uint32_t sampleRate;
};

void PrintTo(const DetailCase& c, std::ostream* os)
{
    *os << c.file;
}

class ProbeDetailTable : public testing::TestWithParam<DetailCase> {};

// JPEG, MP3 and ASF report through the detail alone: the short entry cannot recognise them.
TEST_P(ProbeDetailTable, DescribesTheStreams)
{
    const DetailCase& c = GetParam();
    const std::string path = ProbeFixture(c.file);
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileDetail(path.c_str(), &detail, GetProbeBuffer(), PROBE_BUFFER_SIZE), PROBE_OK)
        << path;
    EXPECT_EQ(detail.systemFormat, c.system);
    EXPECT_EQ(detail.videoCount, c.videoCount);
    EXPECT_EQ(detail.video[0].codec, c.videoCodec);
    EXPECT_EQ(detail.video[0].width, c.width);
    EXPECT_EQ(detail.video[0].height, c.height);
    EXPECT_EQ(detail.video[0].frameRate, c.frameRate);
    EXPECT_EQ(detail.audioCount, c.audioCount);
    EXPECT_EQ(detail.audio[0].codec, c.audioCodec);
    EXPECT_EQ(detail.audio[0].sampleRate, c.sampleRate);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProbeDetailTable,
    testing::Values(
        DetailCase{"h264_aac.mp4", SYSTEM_MP4, 1, VIDEO_H264, 160, 120, 25, 1, AUDIO_AAC, 44100},
        DetailCase{"mjpeg_ulaw.avi", SYSTEM_AVI, 1, VIDEO_MJPEG, 160, 120, 25, 1, AUDIO_G711_ULAW,
                   8000},
        DetailCase{"picture.jpg", SYSTEM_JPEG, 1, 0, 640, 480, 0, 0, 0, 0},
        DetailCase{"tone.mp3", SYSTEM_MP3, 0, 0, 0, 0, 0, 1, AUDIO_MPEG, 44100},
        // wmav2 (format tag 0x161) is no codec the suite knows.
        DetailCase{"wmv1_wmav2.asf", SYSTEM_ASF, 1, VIDEO_WMV, 160, 120, 25, 1, AUDIO_NONE, 44100},
        // Completed from the short answer: the map's types, the size stays unknown.
        DetailCase{"h264_aac.ts", SYSTEM_MPEG2_TS, 1, VIDEO_H264, 0, 0, 25, 1, AUDIO_AAC, 44100}),
    [](const testing::TestParamInfo<DetailCase>& info) { return CaseName(info.param.file); });

TEST(ProbeFile, NeedsTheDetailForJpegMp3AndAsf)
{
    for (const char* file : {"picture.jpg", "tone.mp3", "wmv1_wmav2.asf"}) {
        ProbeResult result{};
        EXPECT_EQ(
            ProbeFile(ProbeFixture(file).c_str(), &result, GetProbeBuffer(), PROBE_BUFFER_SIZE),
            PROBE_NOT_RECOGNISED)
            << file;
    }
}

TEST(ProbeFile, MovesStoredInMp4DetailTheTrackFigures)
{
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileDetail(ProbeFixture("h264_aac.mp4").c_str(), &detail, GetProbeBuffer(),
                              PROBE_BUFFER_SIZE),
              PROBE_OK);
    EXPECT_EQ(detail.video[0].frameCount, 50u);
    EXPECT_EQ(detail.video[0].durationMs, 2000u);
    EXPECT_EQ(detail.audio[0].channels, 2);
    EXPECT_NEAR(detail.audio[0].duration, 2000u, 50u);
}

TEST(ProbeFile, TellsTheMp3Duration)
{
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileDetail(ProbeFixture("tone.mp3").c_str(), &detail, GetProbeBuffer(),
                              PROBE_BUFFER_SIZE),
              PROBE_OK);
    EXPECT_EQ(detail.audio[0].duration, 4u);
    EXPECT_EQ(detail.audio[0].bitRate, 64u);
    EXPECT_EQ(detail.audio[0].channels, 1);
}

TEST(ProbeFile, MarksTheMapPidOfSomeRecordersWithoutTheirDescriptors)
{
    MediaDetail detail{};
    ASSERT_EQ(ProbeFileDetail(ProbeFixture("h264_pmt62.ts").c_str(), &detail, GetProbeBuffer(),
                              PROBE_BUFFER_SIZE),
              PROBE_OK);
    EXPECT_EQ(detail.nativeFlag, 3u);
    ASSERT_EQ(ProbeFileDetail(ProbeFixture("h264_aac.ts").c_str(), &detail, GetProbeBuffer(),
                              PROBE_BUFFER_SIZE),
              PROBE_OK);
    EXPECT_EQ(detail.nativeFlag, 0u);
}

// ffmpeg writes no stream map: the packets name MPEG-2 video and MPEG audio.
TEST(ProbeFile, NamesTheStreamsOfAProgramStreamWithoutMap)
{
    ProbeResult result{};
    ASSERT_EQ(ProbeFile(ProbeFixture("mpeg2_mp2.vob").c_str(), &result, GetProbeBuffer(),
                        PROBE_BUFFER_SIZE),
              PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(result.videoCodec, VIDEO_MPEG2);
    EXPECT_EQ(result.audioCodec, AUDIO_MPEG);
}

TEST(ProbeFile, AnswersArgumentAndFileErrors)
{
    const std::string good = ProbeFixture("h264_aac.mp4");
    ProbeResult result{};
    uint8_t* buffer = GetProbeBuffer();
    EXPECT_EQ(ProbeFile(good.c_str(), &result, buffer, 0), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeFile(good.c_str(), nullptr, buffer, PROBE_BUFFER_SIZE), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeFile(nullptr, &result, buffer, PROBE_BUFFER_SIZE), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeFile(good.c_str(), &result, nullptr, PROBE_BUFFER_SIZE), PROBE_ERR_ARGUMENT);
    EXPECT_EQ(ProbeFile((good + ".missing").c_str(), &result, buffer, PROBE_BUFFER_SIZE),
              PROBE_ERR_FILE);
    // A folder opens for reading on Linux, yet is no file to probe.
    EXPECT_EQ(ProbeFile(testenv::Fixture("probe").c_str(), &result, buffer, PROBE_BUFFER_SIZE),
              PROBE_ERR_FILE);
    MediaDetail detail{};
    EXPECT_EQ(ProbeFileDetail((good + ".missing").c_str(), &detail, buffer, PROBE_BUFFER_SIZE),
              PROBE_ERR_FILE);
}

TEST(ProbeFile, WorksWithTheLeastBufferTheDetectorsRead)
{
    std::vector<uint8_t> buffer(PROBE_READ_SIZE);
    ProbeResult result{};
    ASSERT_EQ(ProbeFile(ProbeFixture("h264_aac.ts").c_str(), &result, buffer.data(), buffer.size()),
              PROBE_OK);
    EXPECT_EQ(result.systemFormat, SYSTEM_MPEG2_TS);
    // Less than that: the detectors that read the file's start refuse it.
    ASSERT_EQ(ProbeFile(ProbeFixture("h264_aac.ts").c_str(), &result, buffer.data(), 4096),
              PROBE_NOT_RECOGNISED);
}

}  // namespace
