// The conversion handle's life: argument and state errors, exact completion, remux keeping the
// coded pictures byte for byte, pause, stop part-way and destruction while running leaving a
// playable file under its name, the end told as an event, a damaged source or encrypted
// recording reported through TVX_GetProgress with nothing left under the output's name, a source
// cut short keeping what was converted before the cut, and a damaged picture passed over, and
// a failure told with the system's or the media libraries' own cause.
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertKit.h"
#include "TestEnv.h"
#include "TrevoxEnd.h"

namespace {

using namespace convertkit::codes;

std::string LastCause()
{
    std::array<char, 256> text{};
    TVX_GetLastErrorCause(text.data(), static_cast<int32_t>(text.size()));
    return text.data();
}

// While it lives, no file of the process may grow past `bytes`: a write beyond fails as on a
// disk that has just filled up, with the system's "File too large".
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_before);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_before); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_before{};
};

class TrevoxControlTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A parameterized case's name holds a slash, which would leave its parent folder behind.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = std::filesystem::temp_directory_path() /
                ("trevox_control_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::create_directories(m_dir);
        m_handle = TVX_CreateHandle();
        ASSERT_NE(m_handle, nullptr);
    }

    void TearDown() override
    {
        TVX_DestroyHandle(m_handle);
        std::filesystem::remove_all(m_dir);
    }

    std::string Out(const std::string& name) const { return (m_dir / name).string(); }

    // The names of the files in the test's folder, sorted.
    std::vector<std::string> FilesLeft() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Starts converting `source` into `target` with the given target description.
    void StartConversion(const std::string& source, const std::string& target, MEDIA_INFO info)
    {
        ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &info), 0);
        ASSERT_EQ(TVX_Start(m_handle, source.c_str(), target.c_str()), 0);
    }

    // Waits, with a generous bound, until the progress passes `fraction`.
    bool WaitForProgress(float fraction)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        float progress = 0.0f;
        while (std::chrono::steady_clock::now() < deadline) {
            if (TVX_GetProgress(m_handle, &progress) != 0) {
                return false;
            }
            if (progress >= fraction) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::filesystem::path m_dir;
    TVX_HANDLE m_handle = nullptr;
};

TEST_F(TrevoxControlTest, UnknownHandlesFailCleanly)
{
    int other = 0;
    float progress = 0.0f;
    MEDIA_INFO info{};
    for (TVX_HANDLE handle : {static_cast<TVX_HANDLE>(nullptr), static_cast<TVX_HANDLE>(&other)}) {
        EXPECT_EQ(TVX_GetProgress(handle, &progress), static_cast<int32_t>(TVX_ERR_INVALID_HANDLE));
        EXPECT_EQ(TVX_GetLastError(), TVX_ERR_INVALID_HANDLE);
        EXPECT_NE(TVX_Stop(handle), 0);
        EXPECT_NE(TVX_Pause(handle, 1), 0);
        EXPECT_NE(TVX_GetFileInfo(handle, "x", &info), 0);
        EXPECT_NE(TVX_DestroyHandle(handle), 0);
    }
    EXPECT_EQ(TVX_Stop(m_handle), 0);
    EXPECT_EQ(TVX_GetLastError(), 0u);
}

TEST_F(TrevoxControlTest, RefusesWhatItCannotDo)
{
    MEDIA_INFO mkv = convertkit::Target(35, kH264, 0);
    EXPECT_EQ(TVX_SetTargetMediaInfo(m_handle, &mkv),
              static_cast<int32_t>(TVX_ERR_UNSUPPORTED_TARGET));
    MEDIA_INFO flvAlaw = convertkit::Target(10, kH264, kAlaw);
    EXPECT_NE(TVX_SetTargetMediaInfo(m_handle, &flvAlaw), 0);
    MEDIA_INFO mp4Mjpeg = convertkit::Target(kMp4, kMjpeg, 0);
    EXPECT_NE(TVX_SetTargetMediaInfo(m_handle, &mp4Mjpeg), 0);
    // Nothing to convert into yet.
    EXPECT_EQ(
        TVX_Start(m_handle, convertkit::Clip("clip_h264_alaw.mkv").c_str(), Out("a.ts").c_str()),
        static_cast<int32_t>(TVX_ERR_STATE));
    const uint8_t block[4] = {0, 0, 1, 0xBA};
    EXPECT_EQ(TVX_InputSourceData(m_handle, 0, block, sizeof(block)),
              static_cast<int32_t>(TVX_ERR_STATE));
    char longKey[32];
    std::memset(longKey, 'k', sizeof(longKey));
    EXPECT_NE(TVX_SetDecryptKey(m_handle, 1, longKey, sizeof(longKey)), 0);
    const char zeroKey[32] = {};
    EXPECT_EQ(TVX_SetDecryptKey(m_handle, 1, zeroKey, sizeof(zeroKey)), 0);
    MEDIA_INFO ts = convertkit::Target(kTs, kH264, kAlaw);
    ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &ts), 0);
    EXPECT_EQ(TVX_Start(m_handle, Out("missing.mkv").c_str(), Out("a.ts").c_str()),
              static_cast<int32_t>(TVX_ERR_OPEN_SOURCE));
    EXPECT_EQ(TVX_GetLastError(), TVX_ERR_OPEN_SOURCE);
}

TEST_F(TrevoxControlTest, ProgressEndsAtExactlyOne)
{
    StartConversion(convertkit::Clip("clip_h264_alaw.mkv"), Out("a.ts"),
                    convertkit::Target(kTs, kH264, kAlaw));
    float progress = 0.0f;
    ASSERT_EQ(convertkit::WaitForEnd(m_handle, progress), 0);
    EXPECT_EQ(progress, 1.0f);
    // A second start on the same handle runs again.
    ASSERT_EQ(
        TVX_Start(m_handle, convertkit::Clip("clip_h264_alaw.mkv").c_str(), Out("b.ts").c_str()),
        0);
    ASSERT_EQ(convertkit::WaitForEnd(m_handle, progress), 0);
    EXPECT_EQ(progress, 1.0f);
}

// What the end callback saw: one entry per call, with the progress read inside it.
struct EndHeard {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<int32_t, float>> ends;  // TVX_GetProgress's result and fraction

    static void Heard(TVX_HANDLE handle, void* user)
    {
        auto* self = static_cast<EndHeard*>(user);
        float progress = 0.0f;
        const int32_t result = TVX_GetProgress(handle, &progress);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->ends.emplace_back(result, progress);
        self->arrived.notify_all();
    }

    // For a conversion whose end TVX_GetProgress has told already: its call is on its way, so a
    // callback that never comes fails the test in seconds, not after a conversion's bound.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(10),
                                [&] { return ends.size() >= count; });
    }
};

// The end of a conversion comes as an event once the progress tells it: done at exactly 1, or
// the failure's code; a conversion that TVX_Stop ends is not told, and once removed the callback
// hears of no other end.
TEST_F(TrevoxControlTest, EndIsToldOnceItHasHappened)
{
    EndHeard heard;
    ASSERT_EQ(TVX_SetEndCallBack(m_handle, &EndHeard::Heard, &heard), 0);
    ASSERT_NO_FATAL_FAILURE(StartConversion(convertkit::Clip("clip_h264_alaw.mkv"), Out("done.ts"),
                                            convertkit::Target(kTs, kH264, kAlaw)));
    float progress = 0.0f;
    ASSERT_EQ(convertkit::WaitForEnd(m_handle, progress), 0);
    ASSERT_EQ(progress, 1.0f);
    ASSERT_TRUE(heard.WaitFor(1));
    MEDIA_INFO done = convertkit::Target(kTs, kH264, kAlaw);
    ASSERT_EQ(TVX_Start(m_handle, convertkit::Clip("clip_headonly.mp4").c_str(),
                        Out("failed.ts").c_str()),
              0);
    ASSERT_NE(convertkit::WaitForEnd(m_handle, progress), 0);
    ASSERT_TRUE(heard.WaitFor(2));
    // 20 s re-encoded at 1080p: seconds of work, paused at once and then stopped.
    MEDIA_INFO slow = convertkit::Target(kTs, kH264, kAlaw);
    slow.wVideoWidth = 1920;
    slow.wVideoHeight = 1080;
    StartConversion(convertkit::Clip("clip_long.mkv"), Out("stopped.ts"), slow);
    ASSERT_EQ(TVX_Pause(m_handle, 1), 0);
    ASSERT_EQ(TVX_Stop(m_handle), 0);
    ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &done), 0);
    ASSERT_EQ(TVX_SetEndCallBack(m_handle, nullptr, nullptr), 0);
    ASSERT_EQ(TVX_Start(m_handle, convertkit::Clip("clip_h264_alaw.mkv").c_str(),
                        Out("unheard.ts").c_str()),
              0);
    ASSERT_EQ(convertkit::WaitForEnd(m_handle, progress), 0);
    const std::lock_guard<std::mutex> lock(heard.mutex);
    ASSERT_EQ(heard.ends.size(), 2u);
    EXPECT_EQ(heard.ends[0], std::make_pair(0, 1.0f));
    EXPECT_EQ(heard.ends[1].first, static_cast<int32_t>(TVX_ERR_READ));
    EXPECT_LT(heard.ends[1].second, 1.0f);
    EXPECT_EQ(TVX_SetEndCallBack(nullptr, &EndHeard::Heard, &heard),
              static_cast<int32_t>(TVX_ERR_INVALID_HANDLE));
}

// Copying keeps every coded picture as the source holds it (in Annex B).
TEST_F(TrevoxControlTest, RemuxKeepsThePicturesBytes)
{
    const std::string source = convertkit::Clip("clip_h264_alaw.mkv");
    const auto original = convertkit::VideoPackets(source);
    ASSERT_EQ(original.size(), 75u);
    for (const auto& [format, name] : {std::pair{kTs, "copy.ts"}, std::pair{kPs, "copy.ps"}}) {
        ASSERT_EQ(convertkit::Convert(source, Out(name), convertkit::Target(format, kH264, kAlaw)),
                  0);
        const auto copied = convertkit::VideoPackets(Out(name));
        ASSERT_EQ(copied.size(), original.size()) << name;
        for (size_t i = 0; i < copied.size(); ++i) {
            ASSERT_EQ(copied[i], original[i]) << name << " picture " << i;
        }
    }
}

TEST_F(TrevoxControlTest, PausedConversionResumesToTheEnd)
{
    StartConversion(convertkit::Clip("clip_long.mkv"), Out("paused.avi"),
                    convertkit::Target(7, kMjpeg, kAlaw));
    ASSERT_EQ(TVX_Pause(m_handle, 1), 0);
    float before = 0.0f;
    ASSERT_EQ(TVX_GetProgress(m_handle, &before), 0);
    EXPECT_LT(before, 1.0f);
    ASSERT_EQ(TVX_Pause(m_handle, 0), 0);
    float progress = 0.0f;
    ASSERT_EQ(convertkit::WaitForEnd(m_handle, progress), 0);
    EXPECT_EQ(progress, 1.0f);
    EXPECT_NEAR(convertkit::ReadWithLayer(Out("paused.avi")).videoFrames, 500, 1);
}

// Stopping part-way finalises the output: it plays, shorter than the source.
TEST_F(TrevoxControlTest, StopPartWayLeavesAPlayableFile)
{
    for (const auto& [format, name] : {std::pair{kMp4, "stopped.mp4"}, std::pair{7, "stopped.avi"},
                                       std::pair{kTs, "stopped.ts"}}) {
        StartConversion(convertkit::Clip("clip_long.mkv"), Out(name),
                        convertkit::Target(format, kH264, kAlaw));
        MEDIA_INFO transcode = convertkit::Target(format, kH264, kAlaw);
        transcode.wVideoWidth = 160;
        transcode.wVideoHeight = 120;
        ASSERT_EQ(TVX_Stop(m_handle), 0);
        ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &transcode), 0);
        ASSERT_EQ(TVX_Start(m_handle, convertkit::Clip("clip_long.mkv").c_str(), Out(name).c_str()),
                  0);
        ASSERT_TRUE(WaitForProgress(0.05f)) << name;
        ASSERT_EQ(TVX_Stop(m_handle), 0);
        float progress = 0.0f;
        EXPECT_EQ(TVX_GetProgress(m_handle, &progress), 0);
        EXPECT_LT(progress, 1.0f);
        int64_t frames = 0;
        for (const auto& stream : convertkit::ReadWithFfprobe(Out(name))) {
            if (stream.type == "video") {
                EXPECT_EQ(stream.codec, "h264");
                frames = stream.packets;
            }
        }
        EXPECT_GT(frames, 0) << name;
        EXPECT_LT(frames, 500) << name;
        EXPECT_EQ(FilesLeft(), std::vector<std::string>{name});
        std::filesystem::remove(Out(name));
    }
}

TEST_F(TrevoxControlTest, DestroyWhileRunningFinalisesTheFile)
{
    MEDIA_INFO info = convertkit::Target(kMp4, kH264, kAlaw);
    info.wVideoWidth = 160;
    info.wVideoHeight = 120;
    StartConversion(convertkit::Clip("clip_long.mkv"), Out("destroyed.mp4"), info);
    ASSERT_TRUE(WaitForProgress(0.05f));
    ASSERT_EQ(TVX_DestroyHandle(m_handle), 0);
    m_handle = TVX_CreateHandle();
    EXPECT_EQ(FilesLeft(), std::vector<std::string>{"destroyed.mp4"});
    const auto streams = convertkit::ReadWithFfprobe(Out("destroyed.mp4"));
    ASSERT_FALSE(streams.empty());
    EXPECT_GT(streams.front().packets, 0);
}

// A conversion that fails before it has written a picture leaves nothing that could pass for its
// output, in our own formats and in those of the muxer library alike; a file already under that
// name stays as it was.
TEST_F(TrevoxControlTest, DamagedSourceReportsAnErrorAndLeavesNoOutput)
{
    std::filesystem::create_directories(m_dir / "kept");
    const std::string earlier = (m_dir / "kept" / "damaged.mp4").string();
    FILE* file = std::fopen(earlier.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("an earlier file", file);
    std::fclose(file);
    for (const auto& [format, name] :
         {std::pair{kTs, "damaged.ts"}, std::pair{kMp4, "kept/damaged.mp4"}}) {
        StartConversion(convertkit::Clip("clip_headonly.mp4"), Out(name),
                        convertkit::Target(format, kH264, kAac));
        float progress = 0.0f;
        const int32_t result = convertkit::WaitForEnd(m_handle, progress);
        EXPECT_EQ(result, static_cast<int32_t>(TVX_ERR_READ)) << name;
        EXPECT_LT(progress, 1.0f);
    }
    EXPECT_EQ(FilesLeft(), std::vector<std::string>{"kept"});
    EXPECT_EQ(std::filesystem::file_size(earlier), 15u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir / "kept"),
                            std::filesystem::directory_iterator()),
              1);
}

struct CutShortCase {
    const char* name;
    int32_t sysFormat;
    const char* extension;
    uint16_t width;  // 0 copies the pictures
};

void PrintTo(const CutShortCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutShortTest : public TrevoxControlTest, public testing::WithParamInterface<CutShortCase> {};

// An MP4 whose second half is missing (a recorder that lost power) fails as unreadable part-way,
// and what was converted before the cut is kept under the output's name, finalised: the whole
// pictures before the cut, every one decodable, with their sound.
TEST_P(CutShortTest, KeepsThePicturesBeforeTheCut)
{
    const CutShortCase& c = GetParam();
    MEDIA_INFO target = convertkit::Target(c.sysFormat, kH264, kAac);
    target.wVideoWidth = c.width;
    target.wVideoHeight = c.width * 3 / 4;
    const std::string name = std::string("cut") + c.extension;
    StartConversion(convertkit::Clip("clip_truncated.mp4"), Out(name), target);
    float progress = 0.0f;
    EXPECT_EQ(convertkit::WaitForEnd(m_handle, progress), static_cast<int32_t>(TVX_ERR_READ));
    EXPECT_GT(progress, 0.2f);
    EXPECT_LT(progress, 1.0f);
    ASSERT_EQ(FilesLeft(), std::vector<std::string>{name});
    const convertkit::ReadBack back = convertkit::ReadWithLayer(Out(name));
    EXPECT_GT(back.videoFrames, 10);
    EXPECT_LT(back.videoFrames, 75);
    EXPECT_GT(back.audioPackets, 0);
    const convertkit::PictureTimes times = convertkit::ReadPictureTimes(Out(name));
    EXPECT_EQ(static_cast<int64_t>(times.framePts.size()), back.videoFrames);
    EXPECT_TRUE(times.cleanDecode) << times.log;
    // The length told is that of the media kept, to the picture.
    int64_t writtenMs = 0;
    ASSERT_EQ(TVX_GetWrittenLength(m_handle, &writtenMs), 0);
    const double pictureMs = 40.0;
    EXPECT_NEAR(static_cast<double>(writtenMs), convertkit::LengthSeconds(Out(name)) * 1000.0,
                pictureMs);
}

INSTANTIATE_TEST_SUITE_P(Targets, CutShortTest,
                         testing::Values(CutShortCase{"Mp4Copied", kMp4, ".mp4", 0},
                                         CutShortCase{"TsCopied", kTs, ".ts", 0},
                                         CutShortCase{"AviEncoded", kAvi, ".avi", 160}),
                         [](const testing::TestParamInfo<CutShortCase>& info) {
                             return std::string(info.param.name);
                         });

// A picture whose bytes are damaged (its NAL unit lengths broken) is lost, as a decoder loses
// it, and the conversion goes on past it, copied or re-encoded: the output holds every other
// picture, those after the lost one concealed by the decoder until the next key picture. The
// loss is told: the conversion ends as a damaged source does, with the length it wrote.
TEST_F(TrevoxControlTest, DamagedPictureIsPassedOverAndTold)
{
    struct Job {
        const char* name;
        int32_t format;
        uint16_t width;  // 0 copies the pictures
    };
    for (const Job& job :
         {Job{"copied.mp4", kMp4, 0}, Job{"copied.ts", kTs, 0}, Job{"encoded.mp4", kMp4, 160}}) {
        MEDIA_INFO target = convertkit::Target(job.format, kH264, kAac);
        target.wVideoWidth = job.width;
        target.wVideoHeight = job.width * 3 / 4;
        StartConversion(convertkit::Clip("clip_damaged.mp4"), Out(job.name), target);
        float progress = 0.0f;
        EXPECT_EQ(convertkit::WaitForEnd(m_handle, progress), static_cast<int32_t>(TVX_ERR_READ))
            << job.name;
        const convertkit::PictureTimes times = convertkit::ReadPictureTimes(Out(job.name));
        EXPECT_EQ(times.framePts.size(), 74u) << job.name;
        int64_t writtenMs = 0;
        ASSERT_EQ(TVX_GetWrittenLength(m_handle, &writtenMs), 0) << job.name;
        EXPECT_NEAR(static_cast<double>(writtenMs),
                    convertkit::LengthSeconds(Out(job.name)) * 1000.0, 40.0)
            << job.name;
    }
}

// Writes the first bytes of `source` into `target`, cut in the middle of picture `picture`: at a
// run of its bytes found in the file, moved back to a multiple of `align` bytes. False when no
// such run was found.
bool CutInsidePicture(const std::string& source, const std::string& target, size_t picture,
                      size_t align)
{
    const auto pictures = convertkit::VideoPackets(source);
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (picture >= pictures.size()) {
        return false;
    }
    const std::vector<uint8_t>& wanted = pictures[picture];
    constexpr size_t kRun = 32;
    for (size_t at = wanted.size() / 2; at + kRun <= wanted.size(); at += kRun) {
        const size_t found =
            bytes.find(std::string(reinterpret_cast<const char*>(wanted.data()) + at, kRun));
        if (found != std::string::npos) {
            std::ofstream(target, std::ios::binary)
                .write(bytes.data(),
                       static_cast<std::streamsize>((found + kRun / 2) / align * align));
            return true;
        }
    }
    return false;
}

struct CutCase {
    const char* name;
    const char* source;
    const char* extension;
    bool throughTs;  // the recording copied into our transport stream first
    size_t align;    // the cut falls on a multiple of this many bytes
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutSourceTest : public TrevoxControlTest, public testing::WithParamInterface<CutCase> {};

// A recording cut in the middle of a picture converts to the end without that picture, and is told
// as cut short: the pictures copied are the source's whole ones, byte for byte, and re-encoding
// gives what the whole pictures alone give.
TEST_P(CutSourceTest, DropsItsPartialPicture)
{
    const CutCase& c = GetParam();
    std::string full = testenv::Fixture(c.source);
    if (c.throughTs) {
        ASSERT_EQ(convertkit::Convert(full, Out("full.ts"), convertkit::Target(kTs, kH264, 0)), 0);
        full = Out("full.ts");
    }
    const std::string cut = Out(std::string("cut") + c.extension);
    ASSERT_TRUE(CutInsidePicture(full, cut, 70, c.align));
    const auto whole = convertkit::VideoPackets(full);
    const auto read = convertkit::VideoPackets(cut);
    ASSERT_GT(read.size(), 2u);
    ASSERT_NE(read.back(), whole[read.size() - 1]) << "the cut falls between two pictures";

    const auto read_error = static_cast<int32_t>(TVX_ERR_READ);
    ASSERT_EQ(convertkit::Convert(cut, Out("copy.ts"), convertkit::Target(kTs, kH264, 0)),
              read_error);
    const auto copied = convertkit::VideoPackets(Out("copy.ts"));
    ASSERT_EQ(copied.size(), read.size() - 1);
    for (size_t i = 0; i < copied.size(); ++i) {
        ASSERT_EQ(copied[i], whole[i]) << "picture " << i;
    }
    ASSERT_EQ(convertkit::Convert(cut, Out("cut.avi"), convertkit::Target(7, kMjpeg, 0)),
              read_error);
    ASSERT_EQ(
        convertkit::Convert(Out("copy.ts"), Out("whole.avi"), convertkit::Target(7, kMjpeg, 0)), 0);
    EXPECT_EQ(convertkit::VideoPackets(Out("cut.avi")), convertkit::VideoPackets(Out("whole.avi")));
}

// Our transport stream gives its pictures' PES packets their length, so a cut between two of its
// packets still shows; a cut inside a packet shows in any transport stream.
INSTANTIATE_TEST_SUITE_P(
    Containers, CutSourceTest,
    testing::Values(CutCase{"Recording", "recording_h264.rec", ".rec", false, 1},
                    CutCase{"TransportInsideAPacket", "recording_h264.rec", ".ts", true, 1},
                    CutCase{"TransportBetweenPackets", "recording_h264.rec", ".ts", true, 188},
                    CutCase{"UnboundedPesInsideAPacket", "h264.ts", ".ts", false, 1}),
    [](const testing::TestParamInfo<CutCase>& info) { return std::string(info.param.name); });

struct KeyCase {
    const char* key;
    uint32_t expected;
};

class EncryptedRecordingTest : public TrevoxControlTest,
                               public testing::WithParamInterface<KeyCase> {};

TEST_P(EncryptedRecordingTest, NeedsItsKey)
{
    char key[32] = {};
    std::strncpy(key, GetParam().key, sizeof(key) - 1);
    ASSERT_EQ(TVX_SetDecryptKey(m_handle, 1, key, sizeof(key)), 0);
    StartConversion(testenv::Fixture("recording_h264_enc.rec"), Out("clear.ts"),
                    convertkit::Target(kTs, kH264, 0));
    float progress = 0.0f;
    EXPECT_EQ(convertkit::WaitForEnd(m_handle, progress),
              static_cast<int32_t>(GetParam().expected));
    if (GetParam().expected != 0) {
        EXPECT_TRUE(FilesLeft().empty());
        return;
    }
    // Decrypted pictures decode: the same frames as the clear recording of the same source.
    const std::string clear = Out("reference.ts");
    ASSERT_EQ(convertkit::Convert(testenv::Fixture("recording_h264_ext.rec"), clear,
                                  convertkit::Target(kTs, kMjpeg, 0)),
              0);
    const std::string decrypted = Out("decrypted.ts");
    ASSERT_EQ(convertkit::Convert(Out("clear.ts"), decrypted, convertkit::Target(kTs, kMjpeg, 0)),
              0);
    EXPECT_EQ(convertkit::ReadWithLayer(decrypted).videoFrames,
              convertkit::ReadWithLayer(clear).videoFrames);
}

INSTANTIATE_TEST_SUITE_P(Keys, EncryptedRecordingTest,
                         testing::Values(KeyCase{"fixture-key-0123", 0},
                                         KeyCase{"", TVX_ERR_NEED_KEY},
                                         KeyCase{"another key", TVX_ERR_WRONG_KEY}),
                         [](const testing::TestParamInfo<KeyCase>& info) {
                             return info.param.expected == 0  ? std::string("Right")
                                    : *info.param.key == '\0' ? std::string("None")
                                                              : std::string("Wrong");
                         });

// Output that the file system stops taking part-way fails as a write failure, in the layer's
// own containers and in the muxer library's, copied and re-encoded, with the system's cause.
TEST_F(TrevoxControlTest, AnOutputThatCannotGrowTellsTheSystemsCause)
{
    struct Case {
        const char* name;
        int32_t format;
        uint16_t width;  // 0 copies the pictures
    };
    for (const Case& c : {Case{"copied.mp4", kMp4, 0}, Case{"copied.ts", kTs, 0},
                          Case{"encoded.avi", kAvi, 160}, Case{"copied.mpg", kPs, 0}}) {
        MEDIA_INFO target = convertkit::Target(c.format, kH264, kAac);
        target.wVideoWidth = c.width;
        target.wVideoHeight = c.width * 3 / 4;
        ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &target), 0);
        float progress = 0.0f;
        int32_t result = 0;
        {
            const FileSizeLimit limit(64 * 1024);
            ASSERT_EQ(
                TVX_Start(m_handle, convertkit::Clip("clip_long.mkv").c_str(), Out(c.name).c_str()),
                0)
                << c.name;
            result = convertkit::WaitForEnd(m_handle, progress);
        }
        EXPECT_EQ(result, static_cast<int32_t>(TVX_ERR_WRITE)) << c.name;
        EXPECT_EQ(TVX_GetLastError(), TVX_ERR_WRITE) << c.name;
        EXPECT_EQ(LastCause(), "File too large") << c.name;
        // A success that follows clears the cause.
        EXPECT_EQ(TVX_Pause(m_handle, 0), static_cast<int32_t>(TVX_ERR_STATE));
        EXPECT_EQ(LastCause(), "") << c.name;
    }
}

// An output that cannot even be opened names why: here its folder is a file.
TEST_F(TrevoxControlTest, AnOutputThatCannotBeOpenedTellsWhy)
{
    std::ofstream(Out("folder")) << "a file, not a folder";
    for (const int32_t format : {kMp4, kTs}) {
        MEDIA_INFO target = convertkit::Target(format, kH264, kAac);
        ASSERT_EQ(TVX_SetTargetMediaInfo(m_handle, &target), 0);
        const std::string output = Out(format == kMp4 ? "folder/out.mp4" : "folder/out.ts");
        EXPECT_EQ(
            TVX_Start(m_handle, convertkit::Clip("clip_h264_aac.mp4").c_str(), output.c_str()),
            static_cast<int32_t>(TVX_ERR_OPEN_TARGET));
        EXPECT_EQ(LastCause(), "Not a directory") << output;
    }
}

}  // namespace
