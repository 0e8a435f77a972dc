// Live input: our recording fed block by block after its media header, converted on the fly, and
// spread over files of a chosen size that each play on their own; a device's sound that starts
// after its first picture or misses a stretch, or that goes with pictures reordered behind
// B-pictures, keeps its distance from the pictures.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "ConvertKit.h"
#include "TestEnv.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "media/ps/ProgramStreamWriter.h"
#include "testkit/FfmpegMedia.h"

namespace {

using namespace convertkit::codes;

constexpr size_t kBlock = 8 * 1024;
// What a viewer notices; the fault was a packet of sound (20 ms and more) early.
constexpr double kSyncTolerance = 0.010;
// The flash+beep clips: six seconds at 25 pictures a second.
constexpr int64_t kClipPictures = 150;

class TrevoxLiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_live_" + std::to_string(::getpid()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
        // The device's stream: our recording of the clip (media header, then program stream).
        const std::string recording = (m_dir / "device.ps").string();
        ASSERT_EQ(convertkit::Convert(convertkit::Clip("clip_live.mkv"), recording,
                                      convertkit::Target(kPs, kH264, kAlaw)),
                  0);
        std::ifstream in(recording, std::ios::binary);
        m_stream.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(m_stream.size(), 2u * 1024 * 1024);
        m_handle = TVX_CreateHandle();
    }

    void TearDown() override
    {
        TVX_DestroyHandle(m_handle);
        std::filesystem::remove_all(m_dir);
    }

    int32_t GiveHeader()
    {
        SOURCE_SESSION_INFO session{1, MEDIA_HEADER_SIZE, m_stream.data()};
        return TVX_SetSourceSessionInfo(m_handle, 1, &session);
    }

    void Feed()
    {
        for (size_t offset = MEDIA_HEADER_SIZE; offset < m_stream.size(); offset += kBlock) {
            const size_t size = std::min(kBlock, m_stream.size() - offset);
            ASSERT_EQ(TVX_InputSourceData(m_handle, 0, m_stream.data() + offset,
                                          static_cast<int32_t>(size)),
                      0);
        }
    }

    std::filesystem::path m_dir;
    std::vector<uint8_t> m_stream;
    TVX_HANDLE m_handle = nullptr;
};

TEST_F(TrevoxLiveTest, HeaderDescribesTheSource)
{
    MEDIA_INFO info{};
    EXPECT_EQ(TVX_GetSourceMediaInfo(m_handle, &info), static_cast<int32_t>(TVX_ERR_STATE));
    const uint8_t notHeader[40] = {'X', 'Y'};
    SOURCE_SESSION_INFO wrong{1, sizeof(notHeader), notHeader};
    EXPECT_EQ(TVX_SetSourceSessionInfo(m_handle, 1, &wrong),
              static_cast<int32_t>(TVX_ERR_INVALID_ARGUMENT));
    ASSERT_EQ(GiveHeader(), 0);
    ASSERT_EQ(TVX_GetSourceMediaInfo(m_handle, &info), 0);
    EXPECT_EQ(info.dwSysFormat, kPs);
    EXPECT_EQ(info.dwVideoCodec, kH264);
    EXPECT_EQ(info.dwAudioCodec, kAlaw);
    EXPECT_EQ(info.dwSampleRate, 8000);
}

TEST_F(TrevoxLiveTest, SwitchesFilesThatEachPlay)
{
    ASSERT_EQ(GiveHeader(), 0);
    MEDIA_INFO target = convertkit::Target(kTs, kH264, kAlaw);
    ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &target), 0);
    ASSERT_EQ(TVX_SetFileSwitch(m_handle, 1, 1), 0);
    const std::string first = (m_dir / "cam.ts").string();
    ASSERT_EQ(TVX_Start(m_handle, nullptr, first.c_str()), 0);
    Feed();
    // A live recording grows under its own names while it runs, not under temporary ones.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::filesystem::exists(first) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(std::filesystem::exists(first));
    ASSERT_EQ(TVX_Stop(m_handle), 0);
    float progress = 0.0f;
    EXPECT_EQ(TVX_GetProgress(m_handle, &progress), 0);

    // The follow-on files take the first's stem with "_1", "_2", ...
    const auto nameOf = [&](int i) {
        return i == 0 ? first : (m_dir / ("cam_" + std::to_string(i) + ".ts")).string();
    };
    std::vector<std::string> files;
    for (int i = 0; std::filesystem::exists(nameOf(i)); ++i) {
        files.push_back(nameOf(i));
    }
    ASSERT_GE(files.size(), 3u);
    int64_t frames = 0;
    for (const std::string& file : files) {
        const convertkit::ReadBack back = convertkit::ReadWithLayer(file);
        ASSERT_EQ(back.result, 0) << file;
        EXPECT_EQ(back.info.dwVideoCodec, kH264);
        EXPECT_EQ(back.info.dwAudioCodec, kAlaw);
        EXPECT_GT(back.videoFrames, 0) << file;
        frames += back.videoFrames;
        // Each file starts at a key frame and decodes on its own.
        const auto streams = convertkit::ReadWithFfprobe(file);
        ASSERT_FALSE(streams.empty()) << file;
        EXPECT_EQ(streams.front().codec, "h264");
        // Switching waits for a key frame past the size: a file is about 1 MB.
        if (file != files.back()) {
            EXPECT_GE(std::filesystem::file_size(file), 1024u * 1024u) << file;
        }
    }
    EXPECT_NEAR(frames, 250, 2);
}

TEST_F(TrevoxLiveTest, BlocksBeforeTheStartAreRefused)
{
    ASSERT_EQ(GiveHeader(), 0);
    EXPECT_EQ(TVX_InputSourceData(m_handle, 0, m_stream.data() + MEDIA_HEADER_SIZE, 188),
              static_cast<int32_t>(TVX_ERR_STATE));
    MEDIA_INFO target = convertkit::Target(kTs, kH264, kAlaw);
    ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &target), 0);
    const std::string out = (m_dir / "one.ts").string();
    ASSERT_EQ(TVX_Start(m_handle, nullptr, out.c_str()), 0);
    Feed();
    ASSERT_EQ(TVX_Stop(m_handle), 0);
    EXPECT_NEAR(convertkit::ReadWithLayer(out).videoFrames, 250, 2);
    // After the stop, blocks are refused again.
    EXPECT_NE(TVX_InputSourceData(m_handle, 0, m_stream.data() + MEDIA_HEADER_SIZE, 188), 0);
}

// A device's stream made from a flash+beep clip: the media header, then a program stream with
// each picture in a packet of its own (which the demuxer hands over only once the next picture
// begins, after the sound of its time), stamped with the time it is shown and no decode time as
// the device layer sends it, and the clip's sound packets that `keep` keeps.
std::vector<uint8_t> DeviceStream(
    const std::string& clip, const std::function<bool(int64_t pts, int64_t firstPicture)>& keep)
{
    const pstest::Demuxed video = pstest::DemuxFirst(clip, true);
    const pstest::Demuxed audio = pstest::DemuxFirst(clip, false);
    std::vector<uint8_t> stream(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0,
                                        SYSTEM_MPEG2_PS, VIDEO_H264, AUDIO_AAC, 1, 16, 44100, 0),
                            stream.data());
    if (video.packets.empty()) {
        return stream;
    }
    media::ProgramStreamWriter writer;
    const int videoStream = writer.AddVideoStream(VIDEO_H264);
    const int audioStream = writer.AddAudioStream(AUDIO_AAC, audio.extradata);
    const auto write = [&](int id, const pstest::Packet& p) {
        media::EncodedPacket packet;
        packet.data = p.data.data();
        packet.size = p.data.size();
        packet.pts = p.pts;
        packet.keyFrame = p.keyFrame;
        writer.WritePacket(id, packet, stream);
    };
    const int64_t firstPicture = video.packets.front().pts;
    std::size_t sound = 0;
    for (const pstest::Packet& picture : video.packets) {
        for (; sound < audio.packets.size() && audio.packets[sound].pts < picture.pts; ++sound) {
            if (keep(audio.packets[sound].pts, firstPicture)) {
                write(audioStream, audio.packets[sound]);
            }
        }
        write(videoStream, picture);
    }
    return stream;
}

// Converts `stream` as a live source into `out`; the layer's result.
int32_t ConvertLive(const std::vector<uint8_t>& stream, const std::string& out, MEDIA_INFO target)
{
    TVX_HANDLE handle = TVX_CreateHandle();
    SOURCE_SESSION_INFO session{1, MEDIA_HEADER_SIZE, stream.data()};
    int32_t result = TVX_SetSourceSessionInfo(handle, 1, &session);
    result = result == 0 ? TVX_SetTargetMediaInfo(handle, &target) : result;
    result = result == 0 ? TVX_Start(handle, nullptr, out.c_str()) : result;
    for (size_t offset = MEDIA_HEADER_SIZE; result == 0 && offset < stream.size();
         offset += kBlock) {
        const size_t size = std::min(kBlock, stream.size() - offset);
        result = TVX_InputSourceData(handle, 0, stream.data() + offset, static_cast<int32_t>(size));
    }
    result = result == 0 ? TVX_Stop(handle) : result;
    TVX_DestroyHandle(handle);
    return result;
}

struct SoundCase {
    const char* name;
    const char* clip;
    int32_t sysFormat;
    const char* extension;
    int32_t audioCode;
    // Which of the clip's sound packets the device sent (stamps 90 kHz).
    bool (*keep)(int64_t pts, int64_t firstPicture);
};

// The sound of a device stream stays as far from its pictures as the clip has it: sound that
// starts 40 ms after the first picture, read before it, still sits behind AVI's silence of that
// gap; sound that misses 200 ms before the second beep (lost, or moved to its place with the
// pictures) is re-encoded with silence in the gap; pictures reordered behind B-pictures, which
// come without decode times, are decoded in time for their place. An AVI declares as many
// pictures as the clip holds.
class TrevoxLiveSound : public testing::TestWithParam<SoundCase> {};

TEST_P(TrevoxLiveSound, KeepsTheClipsDistanceFromThePictures)
{
    const SoundCase& c = GetParam();
    const std::string clip = testenv::Fixture(c.clip);
    const double expected = convertkit::FlashToBeep(clip);
    ASSERT_FALSE(std::isnan(expected));
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("trevox_live_sound_" + std::to_string(::getpid()) + "_" + c.name);
    std::filesystem::create_directories(dir);
    const std::string out = (dir / (std::string("cam") + c.extension)).string();
    ASSERT_EQ(ConvertLive(DeviceStream(clip, c.keep), out,
                          convertkit::Target(c.sysFormat, kH264, c.audioCode)),
              0);
    EXPECT_NEAR(convertkit::FlashToBeep(out), expected, kSyncTolerance);
    if (c.sysFormat == kAvi) {
        EXPECT_EQ(convertkit::ReadVideoIndex(out).frames, kClipPictures);
    }
    std::filesystem::remove_all(dir);
}

bool LateStart(int64_t pts, int64_t firstPicture)
{
    return pts >= firstPicture + 3600;
}

// As the device layer sends it, no sound before the first picture.
bool GapBeforeTheSecondBeep(int64_t pts, int64_t firstPicture)
{
    return pts >= firstPicture && (pts < firstPicture + 180000 || pts >= firstPicture + 198000);
}

bool FromTheFirstPicture(int64_t pts, int64_t firstPicture)
{
    return pts >= firstPicture;
}

constexpr const char* kNoReorder = "flash_beep_nob.mp4";
constexpr const char* kReordered = "flash_beep.mp4";  // B-pictures

INSTANTIATE_TEST_SUITE_P(
    DeviceStreams, TrevoxLiveSound,
    testing::Values(
        SoundCase{"AviAlawLateStart", kNoReorder, kAvi, ".avi", kAlaw, LateStart},
        SoundCase{"AviAacLateStart", kNoReorder, kAvi, ".avi", kAac, LateStart},
        SoundCase{"TsMp2Gap", kNoReorder, kTs, ".ts", kMp2, GapBeforeTheSecondBeep},
        SoundCase{"AviAlawGap", kNoReorder, kAvi, ".avi", kAlaw, GapBeforeTheSecondBeep},
        SoundCase{"AviAacReordered", kReordered, kAvi, ".avi", kAac, FromTheFirstPicture},
        SoundCase{"AviAlawReordered", kReordered, kAvi, ".avi", kAlaw, FromTheFirstPicture}),
    [](const testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

}  // namespace
