// Files of every container through a port: opening, length, picture size, play to the end, the
// decode, display, file-index and file-end callbacks; a recorder's block stream, which states no
// length, learns it from its pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "LibavLogCapture.h"
#include "TestEnv.h"
#include "media/MediaHeaderReader.h"
#include "testkit/FfmpegMedia.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;

struct FileCase {
    const char* name;
    bool hasAudio;
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

// Opens the file at `path` on `port` in file mode, with `recorder` taking its callbacks.
::testing::AssertionResult OpenOn(ScopedPort& port, CallbackRecorder& recorder,
                                  const std::string& path)
{
    if (port.get() < 0) {
        return ::testing::AssertionFailure() << "no free port";
    }
    recorder.Attach(port.get());
    if (Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_FILE) != 1 ||
        Kntr4_OpenFile(port.get(), path.c_str()) == 0) {
        return ::testing::AssertionFailure() << path << ": " << Kntr4_GetLastError(port.get());
    }
    return ::testing::AssertionSuccess();
}

class KinetraFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(KinetraFile, OpensWithLengthThenPlaysToTheEnd)
{
    const std::string path = testenv::Fixture(GetParam().name);
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_TRUE(OpenOn(port, recorder, path));

    // Known before play: the fixtures are four seconds of 320x240.
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 4u);
    int32_t width = 0;
    int32_t height = 0;
    ASSERT_NE(Kntr4_GetPictureSize(port.get(), &width, &height), 0);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 240);

    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 100u);

    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Kntr4_Fast(port.get()), 0);
    }
    EXPECT_EQ(Kntr4_Fast(port.get()), 0) << "x16 is the fastest";
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_ORDER));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));

    EXPECT_EQ(recorder.pictures, 100);
    EXPECT_EQ(recorder.displays, 100);
    EXPECT_TRUE(recorder.displaySizeMatches);
    EXPECT_EQ(recorder.lastWidth, 320);
    EXPECT_EQ(recorder.lastFrameNum, 99u);
    EXPECT_EQ(Kntr4_GetCurrentFrameNum(port.get()), 99u);
    EXPECT_GE(Kntr4_GetPlayedTimeEx(port.get()), 3900u);
    EXPECT_EQ(recorder.audioBlocks > 0, GetParam().hasAudio);
    EXPECT_EQ(recorder.fileEnds, 1);
    EXPECT_EQ(recorder.runTimeReports, 0);

    // Stop keeps the file open: play starts again from the start.
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    const int before = recorder.pictures;
    recorder.lowestFrameNum = UINT32_MAX;
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > before; }));
    EXPECT_EQ(recorder.lowestFrameNum, 0u);
    ASSERT_NE(Kntr4_Stop(port.get()), 0);
    EXPECT_NE(Kntr4_CloseFile(port.get()), 0);
}

// A camera's transport stream whose sound a second program map names, 2 s in: the sound plays
// with the pictures (ffmpeg decodes 775 frames of it), where the first map alone gave none.
TEST(KinetraFile, PlaysTheSoundALaterProgramMapAnnounces)
{
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_TRUE(OpenOn(port, recorder, testenv::Fixture("late_sound.ts")));
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(Kntr4_Fast(port.get()), 0);
    }
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(recorder.pictures, 500);
    EXPECT_GE(recorder.audioBlocks, 700);
}

// Little-endian, as the block stream stores its numbers.
void PutLe(std::vector<uint8_t>& out, std::size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// The video of `fixture` (25 pictures a second) as a recorder's block stream: the media header,
// then one group of one block for each picture, with its presentation time.
std::vector<uint8_t> BlockStreamOf(const std::string& fixture)
{
    std::vector<uint8_t> out(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_NATIVE,
                                        VIDEO_H264, 0, 0, 0, 0, 0),
                            out.data());
    const pstest::Demuxed video = pstest::DemuxFirst(fixture, true);
    uint32_t number = 0;
    for (const pstest::Packet& picture : video.packets) {
        const std::size_t group = out.size();
        out.resize(group + 48 + 20 + picture.data.size());
        const uint32_t ms = number * 40;
        PutLe(out, group, 1, 4);
        PutLe(out, group + 4, number++, 4);
        PutLe(out, group + 8, ms, 4);
        PutLe(out, group + 12, 0x1000, 4);
        PutLe(out, group + 16, 0x1001, 4);
        PutLe(out, group + 20, 320, 2);
        PutLe(out, group + 22, 240, 2);
        PutLe(out, group + 24, 0x1001, 4);
        PutLe(out, group + 28, 0x1000 + 25, 4);
        PutLe(out, group + 32, ms, 4);
        PutLe(out, group + 48, picture.keyFrame ? 0x1003 : 0x1004, 2);
        PutLe(out, group + 48 + 16, static_cast<uint32_t>(picture.data.size()), 4);
        std::copy(picture.data.begin(), picture.data.end(), out.begin() + group + 48 + 20);
    }
    return out;
}

// The block stream of h264.ts written to a file of this process's own (the same tests of another
// build may run at the same time); empty when it cannot be written.
std::string WrittenBlockStream(const std::string& prefix)
{
    const std::vector<uint8_t> bytes = BlockStreamOf(testenv::Fixture("h264.ts"));
    const std::string path = testing::TempDir() + prefix + std::to_string(getpid()) + ".tov";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out.good() ? path : std::string();
}

TEST(KinetraBlockStream, LearnsItsLengthFromItsPictures)
{
    const std::string path = WrittenBlockStream("camera_");
    ASSERT_FALSE(path.empty());
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_TRUE(OpenOn(port, recorder, path));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 100u);
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 4u);
    EXPECT_NE(Kntr4_CloseFile(port.get()), 0);
    std::remove(path.c_str());
}

// The recording plays to its end at its pace: every picture is shown and the played time, which
// the stream's stamps give, reaches its length.
TEST(KinetraBlockStream, PlaysToItsEndAtItsPace)
{
    const std::string path = WrittenBlockStream("played_");
    ASSERT_FALSE(path.empty());
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_TRUE(OpenOn(port, recorder, path));
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    uint32_t playedMs = 0;
    EXPECT_TRUE(recorder.WaitFor(
        [&] {
            playedMs = std::max(playedMs, Kntr4_GetPlayedTimeEx(port.get()));
            return recorder.fileEnds > 0;
        },
        std::chrono::seconds(60)));
    EXPECT_EQ(recorder.pictures, 100);
    EXPECT_GE(playedMs, 3000u);
    // 100 pictures at 25 a second take 4 s: a clock that runs ahead shows them sooner.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3500));
    EXPECT_NE(Kntr4_CloseFile(port.get()), 0);
    std::remove(path.c_str());
}

struct ProbeCase {
    const char* name;
    int probes;  // libavformat's searches for stream parameters, from the open to the index
};

void PrintTo(const ProbeCase& c, std::ostream* out)
{
    *out << c.name;
}

int Probes(const std::string& log)
{
    int probes = 0;
    for (size_t at = log.find("Before avformat_find_stream_info()"); at != std::string::npos;
         at = log.find("Before avformat_find_stream_info()", at + 1)) {
        ++probes;
    }
    return probes;
}

class KinetraFileProbes : public ::testing::TestWithParam<ProbeCase> {};

// An open probes the file once where its container declares its streams: the index reads the file
// again on what the opening learnt. Program and transport streams make their streams known only as
// they come, and the index probes them itself. A play started before the index is read holds the
// index back until its first picture; a pause before that picture lets it go on.
TEST_P(KinetraFileProbes, TheIndexTakesOverTheOpeningsProbe)
{
    const LibavLogCapture log(AV_LOG_DEBUG);
    CallbackRecorder recorder;
    ScopedPort port;
    ASSERT_TRUE(OpenOn(port, recorder, testenv::Fixture(GetParam().name)));
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileRefs > 0; }));
    EXPECT_EQ(Kntr4_GetFileTotalFrames(port.get()), 100u);
    EXPECT_EQ(Probes(LibavLogCapture::Text()), GetParam().probes);
}

INSTANTIATE_TEST_SUITE_P(Containers, KinetraFileProbes,
                         ::testing::Values(ProbeCase{"h264_aac.mp4", 1},
                                           ProbeCase{"h264_ulaw.mov", 1},
                                           ProbeCase{"h264_alaw.mkv", 1}, ProbeCase{"mjpeg.avi", 1},
                                           ProbeCase{"h264.ps", 2}, ProbeCase{"h264.ts", 2}),
                         [](const ::testing::TestParamInfo<ProbeCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Containers, KinetraFile,
    ::testing::Values(FileCase{"recording_h264.rec", false}, FileCase{"h264.ps", false},
                      FileCase{"h264.ts", false}, FileCase{"h265.ps", false},
                      FileCase{"h264_aac.mp4", true}, FileCase{"h264_ulaw.mov", true},
                      FileCase{"h264_alaw.mkv", true}, FileCase{"mjpeg.avi", false},
                      FileCase{"h264.flv", false}),
    [](const ::testing::TestParamInfo<FileCase>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (c == '.') {
                c = '_';
            }
        }
        return name;
    });

}  // namespace
