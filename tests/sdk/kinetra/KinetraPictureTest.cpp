// The shown picture: the video surface with the draw callback painting on it, refresh while
// paused, BMP and JPEG of the shown picture and of caller's pictures; the decode engine choice.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "StampedClip.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "WaitUntil.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;

// Paints a white square in the corner of every picture it is given.
void DrawMark(int32_t, void* dc, void* user)
{
    // The draw callback's dc is a QPainter here, and the user pointer is the counter that SetUp
    // registered with it. Both casts rest on that registration, so they have to change together.
    auto* painter = static_cast<QPainter*>(dc);
    painter->fillRect(0, 0, 16, 16, Qt::white);
    ++*static_cast<std::atomic<int>*>(user);
}

// Niceness of the calling thread, not of the whole process: Linux keeps it per thread, and
// PRIO_PROCESS given a thread id answers for that thread. The result therefore depends on who
// calls, which is what the priority test compares.
int ThreadNiceness()
{
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Keeps the niceness of the thread that draws.
void RecordNiceness(int32_t, void*, void* user)
{
    static_cast<std::atomic<int>*>(user)->store(ThreadNiceness());
}

// Each test starts on a port that has shown some pictures and is then paused, so the surface and
// draw counts should move only when the test asks for a refresh.
class KinetraPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        recorder.Attach(port.get());
        // Registered before the file is opened, so the first picture shown already carries the
        // mark.
        ASSERT_EQ(Kntr4_RegisterDrawFunEx(port.get(), 0, &DrawMark, &draws), 1);
        ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture("h264_aac.mp4").c_str()), 0);
        ASSERT_NE(Kntr4_Play(port.get(), &surface), 0);
        // At least three pictures must have come before the pause, so that the tests have a shown
        // picture to refresh and to save.
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 2; }));
        ASSERT_NE(Kntr4_Pause(port.get(), 1), 0);
    }

    // Members are destroyed in reverse order, so the port, declared last, goes first, while the
    // recorder, surface and counter its callbacks point to still exist. Keep it last.
    CallbackRecorder recorder;
    TestSurface surface;
    std::atomic<int> draws{0};
    ScopedPort port;
};

TEST_F(KinetraPicture, SurfaceGetsThePictureWithTheDrawingAndRefreshRedraws)
{
    // The recorder's pictures and the surface's are counted apart, so the wait in SetUp does not
    // prove that the surface has one yet.
    ASSERT_TRUE(recorder.WaitFor([&] { return surface.Count() > 0; }));
    const QImage shown = surface.Picture();
    EXPECT_EQ(shown.size(), QSize(320, 240));
    EXPECT_EQ(shown.pixelColor(4, 4), QColor(Qt::white)) << "the draw callback painted on it";
    EXPECT_GT(draws, 0);

    // The counts are read right after each refresh with no wait, so a refresh must have drawn and
    // delivered its picture by the time it returns. Being paused is what makes exactly one more a
    // fair demand.
    const int before = surface.Count();
    const int drawsBefore = draws;
    ASSERT_NE(Kntr4_RefreshPlay(port.get()), 0);
    EXPECT_EQ(surface.Count(), before + 1);
    EXPECT_EQ(draws, drawsBefore + 1);
    ASSERT_NE(Kntr4_RefreshPlayEx(port.get(), 0), 0);
    EXPECT_EQ(surface.Count(), before + 2);
    EXPECT_EQ(Kntr4_RefreshPlayEx(port.get(), 1), 0) << "the overview region is not built";
}

TEST_F(KinetraPicture, ASurfaceShowingPicturesSmallerGetsThemAtItsSizeWithTheDrawingScaled)
{
    // Half of 320x240 in both directions. The port is paused, so the refresh is what brings a
    // picture of the new size.
    surface.SetDisplaySize(QSize(160, 120));
    ASSERT_NE(Kntr4_RefreshPlay(port.get()), 0);
    const QImage shown = surface.Picture();
    ASSERT_EQ(shown.size(), QSize(160, 120));
    // The callback's 16-pixel square covers 8 pixels of the half-size picture.
    EXPECT_EQ(shown.pixelColor(6, 6), QColor(Qt::white));
    // The square's edge falls at 16 * 160 / 320 = 8, so 6 lies inside and 10 outside, each two
    // pixels away from any blur the scaling leaves on the edge.
    EXPECT_NE(shown.pixelColor(10, 10), QColor(Qt::white));
}

TEST_F(KinetraPicture, DecodingGivesWayToTheThreadsThatShowThePictures)
{
    // Outside Linux's range of -20 to 19, so no real niceness can be taken for a callback that has
    // not run yet.
    constexpr int kUnset = -100;
    std::atomic<int> niceness{kUnset};
    // Taken before play resumes: it is both the floor for the drawing thread and the value this
    // thread must still have at the end.
    const int callers = ThreadNiceness();
    // Takes the place of DrawMark for region 0; the port is still paused, so the callback first
    // runs once play goes on.
    ASSERT_EQ(Kntr4_RegisterDrawFunEx(port.get(), 0, &RecordNiceness, &niceness), 1);
    ASSERT_NE(Kntr4_Pause(port.get(), 0), 0);
    ASSERT_TRUE(recorder.WaitFor([&] { return niceness != kUnset; }));
    // A higher niceness means a lower priority. A test run started at 0 expects at least 5, while
    // one started at 10 expects at least 10, since a thread without privileges cannot normally go
    // back below what it inherited.
    EXPECT_GE(niceness, std::max(callers, 5));
    EXPECT_EQ(ThreadNiceness(), callers) << "the caller's thread keeps its priority";
}

TEST_F(KinetraPicture, ShownPictureAsBmpAndJpeg)
{
    struct Case {
        const char* format;
        int (*get)(int32_t, uint8_t*, uint32_t, uint32_t*);
    };
    // Both getters have the same signature, so one body checks them through a function pointer,
    // and the format name also tells Qt which reader to use.
    for (const Case& c : {Case{"BMP", &Kntr4_GetBMP}, Case{"JPEG", &Kntr4_GetJPEG}}) {
        SCOPED_TRACE(c.format);
        // 384000 bytes, more than the 307200 of a BMP with four bytes a pixel plus its headers.
        std::vector<uint8_t> buffer(size_t{320} * 240 * 5);
        uint32_t size = 0;
        ASSERT_NE(c.get(port.get(), buffer.data(), static_cast<uint32_t>(buffer.size()), &size), 0);
        QImage image;
        ASSERT_TRUE(image.loadFromData(buffer.data(), static_cast<int>(size), c.format));
        EXPECT_EQ(image.size(), QSize(320, 240));
        uint32_t needed = 0;
        // A buffer of 100 bytes is refused, yet the needed size is still reported, so a caller can
        // ask again with enough room. It can equal the first call's size, even for JPEG whose
        // length depends on the content, because the paused picture has not changed.
        EXPECT_EQ(c.get(port.get(), buffer.data(), 100, &needed), 0);
        EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_BUFFER_SMALL));
        EXPECT_EQ(needed, size);
    }
}

TEST(KinetraConvert, PlanarPicturesToBmpAndFiles)
{
    // A 96x64 picture: mid-grey luma with neutral chroma.
    std::vector<uint8_t> i420(96 * 64 * 3 / 2, 128);
    // Five bytes for each of the 6144 pixels, so a BMP of three or four bytes a pixel fits with
    // its headers.
    std::vector<uint8_t> bmp(30720);
    int32_t length = 0;
    // 9216 is the exact I420 size: 6144 bytes of luma and two chroma planes of 1536 each.
    ASSERT_EQ(
        Kntr4_ConvertToBmp(i420.data(), 9216, 96, 64, KNTR4_T_I420, bmp.data(), 30720, &length), 1);
    QImage image;
    ASSERT_TRUE(image.loadFromData(bmp.data(), length, "BMP"));
    EXPECT_EQ(image.size(), QSize(96, 64));
    // The tolerance takes either luma range: 128 stays 128 when read as full range, and becomes
    // (128 - 16) * 255 / 219, about 130, when read as video range.
    EXPECT_NEAR(qGray(image.pixel(50, 30)), 128, 4);

    struct Case {
        const char* what;
        int result;
    };
    // The calls run while the array is being filled, and the loop below only looks at their
    // results. Each row spoils a single argument, so a refusal can be put down to that one; 9000
    // bytes, for example, is short of the 9216 needed.
    const Case refused[] = {
        {"short data",
         Kntr4_ConvertToBmp(i420.data(), 9000, 96, 64, 3, bmp.data(), 30720, &length)},
        {"other type",
         Kntr4_ConvertToBmp(i420.data(), 9216, 96, 64, 1, bmp.data(), 30720, &length)},
        {"small out", Kntr4_ConvertToBmp(i420.data(), 9216, 96, 64, 3, bmp.data(), 100, &length)},
        {"null", Kntr4_ConvertToBmp(nullptr, 9216, 96, 64, 3, bmp.data(), 30720, &length)},
        {"no size", Kntr4_ConvertToBmp(i420.data(), 9216, 0, 64, 3, bmp.data(), 30720, &length)},
    };
    for (const Case& c : refused) {
        EXPECT_EQ(c.result, 0) << c.what;
    }

    const std::string dir = ::testing::TempDir();
    const std::string bmpPath = dir + "/picture.bmp";
    const std::string jpegPath = dir + "/picture.jpeg";
    ASSERT_EQ(Kntr4_ConvertToBmpFile(i420.data(), 9216, 96, 64, 3, bmpPath.c_str()), 1);
    ASSERT_EQ(Kntr4_ConvertToJpegFile(i420.data(), 9216, 96, 64, 3, jpegPath.c_str()), 1);
    EXPECT_EQ(QImage(QString::fromStdString(bmpPath)).size(), QSize(96, 64));
    EXPECT_EQ(QImage(QString::fromStdString(jpegPath)).size(), QSize(96, 64));
    // The directory does not exist, so the file cannot be created. A conversion belongs to no
    // port, which is why its error is read under -1.
    EXPECT_EQ(Kntr4_ConvertToJpegFile(i420.data(), 9216, 96, 64, 3, "/nonexistent/dir/x.jpeg"), 0);
    EXPECT_EQ(Kntr4_GetLastError(-1), static_cast<uint32_t>(KNTR4_ERR_WRITE));
}

// Without a hardware device the hardware engine is refused and software decoding goes on, with
// no run-time report.
TEST(KinetraDecodeEngine, HardwareRefusedWithoutADeviceAndPlayGoesOn)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture("h264.ts").c_str()), 0);
    // Whether the engine is accepted depends on the machine, so the result is kept and the test is
    // skipped where a device exists; the checks below hold only after a refusal.
    const int result = Kntr4_SetDecodeEngineEx(port.get(), 1);
    if (result != 0) {
        GTEST_SKIP() << "this machine has a hardware decoder";
    }
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_NO_DEVICE));
    // Engine 2 is refused as well, while going back to 0 is accepted, so play below runs on engine
    // 0.
    EXPECT_EQ(Kntr4_SetDecodeEngineEx(port.get(), 2), 0);
    EXPECT_EQ(Kntr4_SetDecodeEngineEx(port.get(), 0), 1);
    ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures > 3; }));
    EXPECT_EQ(Kntr4_GetDecodeEngine(port.get()), 0);
    // The refusal was already answered by the call's result and last error, so it must not come a
    // second time as a run-time report.
    EXPECT_EQ(recorder.runTimeReports, 0);
}

// The decoded pictures of `media` as ffmpeg's own decoder gives them, packed one after another.
std::vector<uint8_t> FfmpegPictures(const std::string& media, const std::string& out)
{
    // Passthrough keeps ffmpeg from repeating or dropping pictures to even out the rate, and
    // rawvideo writes no headers, so picture n starts at n times the picture size. The callback's
    // frame numbers are compared on that basis.
    if (kinetra_test::RunProgram({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                  "-i", media, "-an", "-fps_mode", "passthrough", "-f", "rawvideo",
                                  out}) != 0) {
        // An empty result stands for a failed run; the caller's check on the size turns it into a
        // test failure.
        return {};
    }
    std::ifstream in(out, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The decode callback's pictures by frame number, copied as the callback gets them.
struct DecodedPictures {
    // Static because the layer takes a plain function pointer; the object comes back through the
    // user pointer.
    static void OnDecode(int32_t, char* data, int32_t size, KNTR4_FRAME_INFO* info, void* user,
                         int32_t)
    {
        auto* self = static_cast<DecodedPictures*>(user);
        // Sound comes through the same callback and would otherwise be stored as a picture.
        if (info->nType != KNTR4_T_I420) {
            return;
        }
        // The test polls Count while pictures are still arriving, so the map is filled and read
        // under the same mutex.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->width = info->nWidth;
        self->height = info->nHeight;
        // A copy, so the comparison does not depend on how long the layer keeps its buffer. A
        // frame number that comes again replaces the earlier picture.
        self->pictures[info->dwFrameNum].assign(data, data + size);
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return pictures.size();
    }

    std::mutex mutex;
    int width = 0;
    int height = 0;
    std::map<uint32_t, std::vector<uint8_t>> pictures;
};

// The decoder's frames are handed on by reference, packed for the callback only when the decoder
// did not write them packed: the callback must still get each picture exactly as ffmpeg decodes
// it, B pictures, padded rows and cropped sizes included.
TEST(KinetraDecodeCallback, GetsEachPictureExactlyAsFfmpegDecodesIt)
{
    constexpr size_t kCompared = 25;
    // The pattern clips are made while this table is filled, before the first row runs. H.264
    // codes in blocks of 16 rows: 144 is nine of them, while 136 needs the same nine with 8 rows
    // cropped away.
    const struct {
        const char* what;
        std::string media;
        int width;
        int height;
        bool madeForTheRun;  // removed after its row; the suite's fixtures stay
    } cases[] = {
        {"H.264, rows padded", testenv::Fixture("h264.ts"), 320, 240, false},
        {"H.265", testenv::Fixture("h265.ps"), 320, 240, false},
        {"JPEG pictures", testenv::Fixture("mjpeg.avi"), 320, 240, false},
        {"H.264 decoded packed", kinetra_test::PatternClip("libx264", 256, 144), 256, 144, true},
        {"H.264 cropped", kinetra_test::PatternClip("libx264", 256, 136), 256, 136, true},
        // Rows of a whole number of vector widths, the last row of blocks cut by the picture.
        {"H.265 decoded packed", kinetra_test::PatternClip("libx265", 384, 216), 384, 216, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.media.empty());
        // The process id keeps test processes running side by side from writing the same file.
        const std::string raw =
            ::testing::TempDir() + "kinetra_exact_" + std::to_string(getpid()) + ".yuv";
        const std::vector<uint8_t> expected = FfmpegPictures(c.media, raw);
        std::remove(raw.c_str());
        const size_t pictureSize = static_cast<size_t>(c.width) * c.height * 3 / 2;
        // Stops the row if ffmpeg failed or the clip is too short. At 320x240 a picture has 115200
        // bytes, so 25 of them need 2880000.
        ASSERT_GE(expected.size(), kCompared * pictureSize);
        // Declared outside the port's block, so it outlives the port. The pictures are compared
        // only after that block, because the code below reads the members without the mutex.
        DecodedPictures decoded;
        {
            ScopedPort port;
            ASSERT_EQ(Kntr4_SetDecCallBackExMend(port.get(), &DecodedPictures::OnDecode, nullptr, 0,
                                                 &decoded),
                      1);
            ASSERT_NE(Kntr4_OpenFile(port.get(), c.media.c_str()), 0);
            ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
            ASSERT_TRUE(kinetra_test::WaitUntil([&] { return decoded.Count() >= kCompared; },
                                                std::chrono::seconds(60)));
        }
        ASSERT_EQ(decoded.width, c.width);
        ASSERT_EQ(decoded.height, c.height);
        for (const auto& [number, picture] : decoded.pictures) {
            // Play may have gone on past the pictures ffmpeg wrote, and those have nothing to be
            // compared with.
            if ((number + 1) * pictureSize > expected.size()) {
                continue;
            }
            // Must come before std::equal, which reads as many bytes of the expected data as the
            // picture has.
            ASSERT_EQ(picture.size(), pictureSize) << number;
            EXPECT_TRUE(
                std::equal(picture.begin(), picture.end(), expected.begin() + number * pictureSize))
                << "picture " << number;
        }
        if (c.madeForTheRun) {
            std::remove(c.media.c_str());
        }
    }
}
}  // namespace
