// What a target asks beyond the codecs: picture size (odd sizes made even), frame rate and bit
// rate of the video, and the sound resampled to one channel at the codec's rate; and the
// encoders' reports kept off standard error.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "ConvertKit.h"
#include "TestEnv.h"

namespace {

struct TranscodeCase {
    const char* name;
    const char* source;
    int32_t sysFormat;
    int32_t videoCode;
    int32_t audioCode;
    uint16_t width;
    uint16_t height;
    float frameRate;
    int32_t sampleRate;
    // Expected read back.
    uint16_t outWidth;
    uint16_t outHeight;
    int64_t frames;
    int32_t outSampleRate;
};

void PrintTo(const TranscodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class TrevoxTranscodeTest : public testing::TestWithParam<TranscodeCase> {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_transcode_" + std::to_string(::getpid()) + "_" + GetParam().name);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
};

TEST_P(TrevoxTranscodeTest, HonoursTheTarget)
{
    const TranscodeCase& c = GetParam();
    MEDIA_INFO target = convertkit::Target(c.sysFormat, c.videoCode, c.audioCode);
    target.wVideoWidth = c.width;
    target.wVideoHeight = c.height;
    target.fVideoFrameRate = c.frameRate;
    target.dwSampleRate = c.sampleRate;
    const std::string out = (m_dir / "out.avi").string();
    ASSERT_EQ(convertkit::Convert(convertkit::Clip(c.source), out, target), 0);
    const convertkit::ReadBack back = convertkit::ReadWithLayer(out);
    ASSERT_EQ(back.result, 0);
    EXPECT_EQ(back.info.wVideoWidth, c.outWidth);
    EXPECT_EQ(back.info.wVideoHeight, c.outHeight);
    EXPECT_NEAR(back.videoFrames, c.frames, 1);
    if (c.outSampleRate != 0) {
        EXPECT_EQ(back.info.dwSampleRate, c.outSampleRate);
        EXPECT_EQ(back.info.wAudioChannels, 1);
        EXPECT_GT(back.audioPackets, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TrevoxTranscodeTest,
    testing::Values(TranscodeCase{"OddSizeBecomesEven", "clip_h264_alaw.mkv", 7, 0x100, 0x7111, 161,
                                  121, 0, 0, 160, 120, 75, 8000},
                    TranscodeCase{"HalfTheFrameRate", "clip_h264_alaw.mkv", 7, 0x100, 0x7111, 0, 0,
                                  12.5f, 0, 320, 240, 38, 8000},
                    TranscodeCase{"DoubleTheFrameRate", "clip_h264_alaw.mkv", 7, 4, 0, 0, 0, 50.0f,
                                  0, 320, 240, 150, 0},
                    TranscodeCase{"StereoAacToAlaw", "clip_h264_aac.mp4", 7, 0x100, 0x7111, 0, 0, 0,
                                  0, 320, 240, 75, 8000},
                    TranscodeCase{"AlawToAacAt16k", "clip_h264_alaw.mkv", 7, 0x100, 0x2001, 0, 0, 0,
                                  16000, 320, 240, 75, 16000},
                    // AVIs whose header counts empty chunks where the pictures wait for AAC's
                    // priming: the first picture is shown for five frames, still one picture,
                    // re-encoded or copied.
                    TranscodeCase{"Mpeg4AviWithAac", "clip_mpeg4_aac.avi", 7, 0x100, 0x7111, 0, 0,
                                  0, 0, 320, 240, 75, 8000},
                    TranscodeCase{"MjpegAviWithAac", "clip_mjpeg_aac.avi", 7, 4, 0x7111, 0, 0, 0, 0,
                                  320, 240, 75, 8000},
                    // Containers that do not name what they carry, as FFmpeg writes them: AAC in
                    // a program stream's MPEG audio stream, MJPEG in a transport stream's private
                    // data. The sound and the pictures themselves tell.
                    TranscodeCase{"UnmappedAacInProgramStream", "unmapped_aac.mpg", 7, 0x100,
                                  0x7111, 0, 0, 0, 0, 160, 120, 25, 8000},
                    TranscodeCase{"PrivateMjpegInTransportStream", "private_mjpeg.ts", 7, 4, 0, 0,
                                  0, 0, 0, 160, 120, 25, 0}),
    [](const testing::TestParamInfo<TranscodeCase>& info) { return std::string(info.param.name); });

// A preset size of another shape than the source's (704x576 from 16:9 1080p) shows the pictures
// as wide as the source's: the output's pixels are drawn wider.
TEST(PresetSizes, KeepThePicturesShape)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevox_aspect_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Job {
        const char* name;
        int32_t format;
        int32_t videoCode;
    };
    for (const Job& job :
         {Job{"h264.mp4", 5, 0x100}, Job{"h264.ts", 3, 0x100}, Job{"mjpeg.avi", 7, 4}}) {
        const std::string out = (dir / job.name).string();
        MEDIA_INFO target = convertkit::Target(job.format, job.videoCode, 0);
        target.wVideoWidth = 704;
        target.wVideoHeight = 576;
        ASSERT_EQ(convertkit::Convert(convertkit::Clip("clip_1080p.mp4"), out, target), 0);
        EXPECT_EQ(convertkit::DisplayAspect(out), "16:9") << job.name;
    }
    std::filesystem::remove_all(dir);
}

// Sound keeps its distance from the pictures, each copied or re-encoded. AAC starts earlier by
// its encoder's priming (1024 samples), as with any AAC encoder.
TEST(SoundAndPictures, KeepTheirDistance)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevox_sync_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto source = convertkit::StartTimes(convertkit::Clip("clip_late_sound.mkv"));
    ASSERT_NEAR(source.second - source.first, 1.0, 0.05);
    struct Job {
        const char* name;
        int32_t format;
        bool scalePictures;  // re-encodes the video
        int32_t audioCode;
        double distance;
    };
    const double aacPriming = 1024.0 / 8000.0;
    for (const Job& job :
         {Job{"copy_copy.mp4", 5, false, 0x7111, 1.0}, Job{"copy_copy.ts", 3, false, 0x7111, 1.0},
          Job{"copy_aac.mp4", 5, false, 0x2001, 1.0 - aacPriming},
          Job{"scaled_copy.mp4", 5, true, 0x7111, 1.0},
          Job{"scaled_aac.ts", 3, true, 0x2001, 1.0 - aacPriming}}) {
        const std::string out = (dir / job.name).string();
        MEDIA_INFO target = convertkit::Target(job.format, 0x100, job.audioCode);
        if (job.scalePictures) {
            target.wVideoWidth = 160;
            target.wVideoHeight = 120;
        }
        ASSERT_EQ(convertkit::Convert(convertkit::Clip("clip_late_sound.mkv"), out, target), 0);
        const auto starts = convertkit::StartTimes(out);
        EXPECT_NEAR(starts.second - starts.first, job.distance, 0.05) << job.name;
    }
    std::filesystem::remove_all(dir);
}

// Sound whose channel layout shrinks part-way converts to its end, in one channel: two transport
// streams joined end to end (2 s of stereo, then 2 s of mono) and mono whose first header says 7
// channels (that frame decodes as 7.1), into a transport stream, whose packets count the sound.
TEST(SoundLayout, ShrinkingPartWayConvertsToTheEnd)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevox_layout_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Job {
        const char* source;
        int32_t audioCode;
        double seconds;
        double packetsPerSecond;
    };
    const double aacAt44k = 44100.0 / 1024;
    const double alaw = 25;  // 40 ms frames
    for (const Job& job : {Job{"sound_stereo_then_mono.ts", 0x7111, 4, alaw},
                           Job{"sound_stereo_then_mono.ts", 0x2001, 4, aacAt44k},
                           Job{"sound_seven_then_mono.ts", 0x7111, 2, alaw},
                           Job{"sound_seven_then_mono.ts", 0x2001, 2, aacAt44k}}) {
        SCOPED_TRACE(std::string(job.source) + (job.audioCode == 0x2001 ? " to AAC" : " to A-law"));
        const std::string out = (dir / "out.ts").string();
        ASSERT_EQ(convertkit::Convert(testenv::Fixture(job.source), out,
                                      convertkit::Target(3, 0x100, job.audioCode)),
                  0);
        const convertkit::ReadBack back = convertkit::ReadWithLayer(out);
        ASSERT_EQ(back.result, 0);
        EXPECT_EQ(back.info.wAudioChannels, 1);
        EXPECT_GE(back.audioPackets,
                  static_cast<int64_t>(job.seconds * job.packetsPerSecond * 0.95));
        EXPECT_GE(back.videoFrames, static_cast<int64_t>(job.seconds * 25 * 0.95));
    }
    std::filesystem::remove_all(dir);
}

// A camera's transport stream whose sound a second program map names, 2 s in, converts with its
// 18 s of sound (775 AAC frames, as ffmpeg reads it), copied and re-encoded alike.
TEST(SoundLayout, ALaterProgramMapsSoundIsConverted)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevox_late_map_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Job {
        const char* name;
        int32_t audioCode;
        int64_t leastPackets;  // 17 s of it
    };
    for (const Job& job :
         {Job{"copied", 0x2001, 17 * 44100 / 1024}, Job{"to A-law", 0x7111, 17 * 25}}) {
        SCOPED_TRACE(job.name);
        const std::string out = (dir / "out.mp4").string();
        ASSERT_EQ(convertkit::Convert(testenv::Fixture("late_sound.ts"), out,
                                      convertkit::Target(5, 0x100, job.audioCode)),
                  0);
        int64_t soundPackets = 0;
        for (const convertkit::ProbedStream& stream : convertkit::ReadWithFfprobe(out)) {
            if (stream.type == "audio")
                soundPackets += stream.packets;
        }
        EXPECT_GE(soundPackets, job.leastPackets);
    }
    std::filesystem::remove_all(dir);
}

// A conversion is one step of a program, not a tool run from a terminal: what its encoders
// report of their work (settings, figures at the end) is not printed on standard error.
TEST(EncoderReports, StayOffStandardError)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("trevox_quiet_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string log = (dir / "stderr.txt").string();
    MEDIA_INFO target = convertkit::Target(5, 0x100, 0x2001);
    target.wVideoWidth = 160;
    target.wVideoHeight = 120;
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(saved, 0);
    ASSERT_GE(file, 0);
    ::dup2(file, STDERR_FILENO);
    ::close(file);
    const int32_t result = convertkit::Convert(convertkit::Clip("clip_h264_alaw.mkv"),
                                               (dir / "out.mp4").string(), target);
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    EXPECT_EQ(result, 0);
    std::ifstream in(log);
    const std::string printed((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(printed.find("libx264"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("[aac"), std::string::npos) << printed;
    std::filesystem::remove_all(dir);
}

}  // namespace
