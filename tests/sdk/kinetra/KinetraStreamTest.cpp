// Streams: a media header, then program or transport stream bytes through InputData from another
// thread; closing a port while its callbacks are busy; damaged and lying input.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "BurnedNumber.h"
#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "TestSurface.h"
#include "WaitUntil.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;
using kinetra_test::TestSurface;
using kinetra_test::WaitUntil;

// Drives ports of the Kntr4 interface with streams and files and checks what their callbacks
// report. A stream test builds a header, opens the port with it, starts play and pushes bytes
// through Feed, while an attached CallbackRecorder counts pictures, ends and errors for the test
// to wait on. The open mode is set before the stream is opened, and each result code is read right
// after the call it belongs to. Where a recorder or surface is used, it is declared before the
// port, so the port goes out of scope first.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
    // vector and no error, which is why some tests assert that the data is not empty.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Only the container format varies: the header names H.264 video and no audio whatever the
// recording holds. The h265.ps case and the sound layout streams open with it too, so those tests
// also expect play to follow the data and not these two fields.
std::vector<uint8_t> HeaderFor(uint16_t systemFormat)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, systemFormat, VIDEO_H264,
                             AUDIO_NONE, 0, 0, 0, 0);
    // WriteMediaHeader gets a bare pointer without a length, so the vector must have its full size
    // beforehand.
    std::vector<uint8_t> bytes(MEDIA_HEADER_SIZE);
    media::WriteMediaHeader(header, bytes.data());
    return bytes;
}

// Feeds `data` in chunks, retrying while the port's buffer is full (the play thread drains it);
// false when a block is refused for another reason, or stays refused for a long time.
bool Feed(int32_t port, const std::vector<uint8_t>& data, size_t chunk,
          const std::atomic<bool>* stop = nullptr)
{
    // The offset moves on only after a chunk was taken, so a refused chunk is offered again from
    // the same place. With 3000 bytes and chunks of 1316 the blocks are 1316, 1316 and 368 bytes.
    // Empty data makes no call and counts as success.
    for (size_t at = 0; at < data.size() && (stop == nullptr || !*stop);) {
        const auto size = static_cast<uint32_t>(std::min(chunk, data.size() - at));
        // Waiting goes on only while the refusal is a full buffer. Input comes first in the
        // condition, so that the error read after it is the one this attempt left.
        const bool taken = WaitUntil([&] {
            return Kntr4_InputData(port, data.data() + at, size) != 0 ||
                   Kntr4_GetLastError(port) != KNTR4_ERR_BUFFER_FULL || (stop != nullptr && *stop);
        });
        // The wait ends in the same way for a taken block, another refusal and a requested stop,
        // so the port's last error tells them apart. A stop asked for during the wait is reported
        // as success, because the caller wanted it.
        if (!taken || Kntr4_GetLastError(port) != KNTR4_ERR_NONE) {
            return stop != nullptr && *stop;
        }
        at += size;
    }
    return true;
}

struct StreamCase {
    const char* file;
    uint16_t systemFormat;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// StreamCase; otherwise a failing case is printed as raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out)
{
    *out << c.file;
}

class KinetraStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(KinetraStream, DecodesWhatArrivesInChunks)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    const std::vector<uint8_t> header = HeaderFor(GetParam().systemFormat);
    ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_REALTIME), 1);
    ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 6144000), 1);
    ASSERT_EQ(Kntr4_SetDisplayBuf(port.get(), 6), 1);
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    const std::vector<uint8_t> data = ReadFile(testenv::Fixture(GetParam().file));
    ASSERT_FALSE(data.empty());
    // Input comes from a thread other than the one that opened the port. 1316 bytes are seven
    // transport packets of 188 bytes, while in the program stream cases the cuts fall anywhere in
    // the data.
    std::thread feeder([&] { EXPECT_TRUE(Feed(port.get(), data, 1316)); });
    feeder.join();
    // A live stream has no end: the last pictures stay in the decoder's threads.
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures >= 80; }));
    EXPECT_EQ(recorder.lastWidth, 320);
    EXPECT_EQ(Kntr4_GetFileTime(port.get()), 0u) << "a stream has no length";
    EXPECT_EQ(Kntr4_SetCurrentFrameNum(port.get(), 3), 0) << "nor seeking";
    KNTR4_SYSTEM_TIME time{};
    EXPECT_EQ(Kntr4_GetSystemTime(port.get(), &time), 1)
        << "a stream's recorder time is its arrival";
    // The year is checked against a lower bound only, since the time depends on when the test
    // runs.
    EXPECT_GE(time.dwYear, 2024);
    ASSERT_EQ(Kntr4_CloseStream(port.get()), 1);
    // The port itself still exists here, so the refusal concerns the order of calls: input needs
    // an open stream.
    EXPECT_EQ(Kntr4_InputData(port.get(), data.data(), 100), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_ORDER));
    // Closing a stream must not be reported as reaching its end.
    EXPECT_EQ(recorder.fileEnds, 0);
}

INSTANTIATE_TEST_SUITE_P(Systems, KinetraStream,
                         ::testing::Values(StreamCase{"h264.ps", SYSTEM_MPEG2_PS},
                                           StreamCase{"h264.ts", SYSTEM_MPEG2_TS},
                                           StreamCase{"h265.ps", SYSTEM_MPEG2_PS}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             // Test names must be unique and may not contain a dot. "h264.ps"
                             // becomes "h264_ps" and "h264.ts" becomes "h264_ts"; without the
                             // suffix the two would collide.
                             return std::string(info.param.file).substr(0, 4) +
                                    (info.param.systemFormat == SYSTEM_MPEG2_PS ? "_ps" : "_ts");
                         });

// A stream its sender marks complete plays to its last picture and ends as a file does, shown
// on a surface and paced (the end comes after what was buffered, not at the mark) or decoded only.
TEST(KinetraStreamInput, MarkedCompleteStreamPlaysToItsLastPictureThenEnds)
{
    // Each turn has its own recorder, surface and port, so the counts of the first mode cannot
    // leak into the second.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "decoded only");
        CallbackRecorder recorder;
        TestSurface surface;
        ScopedPort port;
        recorder.Attach(port.get());
        const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_TS);
        ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_REALTIME), 1);
        ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 6144000), 1);
        ASSERT_EQ(Kntr4_Play(port.get(), shown ? &surface : nullptr), 1);
        ASSERT_TRUE(Feed(port.get(), ReadFile(testenv::Fixture("numbered_h264.ts")), 1316));
        // A null pointer with size 0 is the end mark. A null pointer with any other size is a
        // parameter error, as the buffer test below checks with size 5.
        ASSERT_EQ(Kntr4_InputData(port.get(), nullptr, 0), 1);
        // This is read straight after the mark, with no wait in between: had the mark flushed the
        // buffer at once, the count could already be near 75.
        if (shown) {
            EXPECT_LT(recorder.pictures, 60) << "the buffered pictures play at their pace";
        }
        ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));
        EXPECT_EQ(recorder.pictures, 75);
        // The burned-in numbers start at 0, so the last of 75 pictures shows 74.
        if (shown) {
            EXPECT_EQ(kinetra_test::BurnedNumber(surface.Picture()), 74);
        }
        // The block has the size and the sync byte of a transport packet, so it is refused for
        // coming after the end mark and not for an odd length.
        const uint8_t late[188] = {0x47};
        EXPECT_EQ(Kntr4_InputData(port.get(), late, sizeof late), 0) << "nothing after the end";
        // The quiet period gives a second end report time to arrive before the count is compared
        // with exactly 1.
        EXPECT_TRUE(recorder.WaitForQuiet(std::chrono::milliseconds(300)));
        EXPECT_EQ(recorder.fileEnds, 1);
    }
}

TEST(KinetraStreamInput, BufferFillsBeforePlayAndRefusesWithItsCode)
{
    ScopedPort port;
    const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_PS);
    // The last argument asks for a buffer of one byte, far below the minimum. Play is never
    // called, so nothing drains what is put in.
    ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 1), 1);
    const std::vector<uint8_t> block(size_t{64} * 1024, 0);
    int accepted = 0;
    while (Kntr4_InputData(port.get(), block.data(), static_cast<uint32_t>(block.size())) == 1) {
        ++accepted;
        // Ends the test if the port never refuses; the loop would otherwise run for ever.
        ASSERT_LT(accepted, 1000);
    }
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_BUFFER_FULL));
    // Four blocks of 64 KB make the 256 KB.
    EXPECT_GE(accepted, 4) << "the smallest buffer still holds 256 KB";
    EXPECT_EQ(Kntr4_InputData(port.get(), nullptr, 5), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
}

TEST(KinetraStreamInput, HeadersThatCannotOpenAStream)
{
    ScopedPort port;
    std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_PS);
    // The rest of the header stays valid, so the refusal can only come from this byte.
    header[0] = 'X';
    EXPECT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 0), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    // The temporary header lives until the end of the full expression, so its pointer is valid
    // during the call. Here the content is right and only the length is too short.
    EXPECT_EQ(Kntr4_OpenStream(port.get(), HeaderFor(SYSTEM_MPEG2_PS).data(), 39, 0), 0);
    EXPECT_EQ(Kntr4_OpenStream(port.get(), nullptr, 40, 0), 0);
}

// Garbage through InputData: the port reports a stream error, never crashes, and closes cleanly.
TEST(KinetraStreamInput, GarbageReportsAStreamError)
{
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_TS);
    ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 0), 1);
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    std::vector<uint8_t> garbage(size_t{6} * 1024 * 1024);
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat after very few steps; the unsigned
    // arithmetic wraps by definition.
    uint32_t seed = 7;
    for (uint8_t& b : garbage) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 24);
    }
    // Success means the port took in all 6 MB: it has to keep draining its buffer although nothing
    // in it can be decoded.
    EXPECT_TRUE(Feed(port.get(), garbage, 4096));
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.runTimeReports > 0; }));
    EXPECT_EQ(recorder.firstRunTimeError, KNTR4_RUNERR_STREAM);
    EXPECT_EQ(recorder.pictures, 0);
    EXPECT_EQ(Kntr4_CloseStream(port.get()), 1);
}

// Closing and freeing while a foreign thread feeds and the callbacks run: no callback after the
// call that ends them returns.
TEST(KinetraStreamInput, CloseUnderCallbackTraffic)
{
    const std::vector<uint8_t> data = ReadFile(testenv::Fixture("h264.ps"));
    const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_PS);
    // Shared between the test and the callbacks, hence the atomics. The test sets closed only once
    // a call that must end the callbacks has returned, so each callback that finds it set is
    // counted as late.
    struct Guard {
        std::atomic<bool> closed{false};
        std::atomic<int> late{0};
        std::atomic<int> calls{0};
    };
    // A lambda without captures converts to the plain function pointer the interface takes, so the
    // state has to travel through the user pointer.
    auto onDecode = [](int32_t, char*, int32_t, KNTR4_FRAME_INFO*, void* user, int32_t) {
        auto* guard = static_cast<Guard*>(user);
        ++guard->calls;
        if (guard->closed) {
            ++guard->late;
        }
    };
    auto onDisplay = [](DisplayFrameInfo* info) {
        auto* guard = static_cast<Guard*>(info->nUser);
        if (guard->closed) {
            ++guard->late;
        }
    };
    for (int round = 0; round < 12; ++round) {
        // The port is held by hand and not by a ScopedPort, because the moment it is freed is part
        // of what is tested.
        int32_t port = -1;
        ASSERT_EQ(Kntr4_GetPort(&port), 1);
        Guard guard;
        Kntr4_SetDecCallBackExMend(port, onDecode, nullptr, 0, &guard);
        Kntr4_SetDisplayCallBackEx(port, onDisplay, &guard);
        ASSERT_EQ(Kntr4_OpenStream(port, header.data(), MEDIA_HEADER_SIZE, 0), 1);
        ASSERT_EQ(Kntr4_Play(port, nullptr), 1);
        std::atomic<bool> stop{false};
        std::thread feeder([&] {
            // The recording is fed over and over so that traffic does not run dry. After the port
            // is closed or freed Feed fails at once, and the loop keeps calling into it until stop
            // is set.
            while (!stop) {
                Feed(port, data, 2048, &stop);
            }
        });
        // The number of callbacks to wait for grows from 5 in round 0 to 38 in round 11, so the
        // closing call meets the play at different points.
        ASSERT_TRUE(WaitUntil([&] { return guard.calls >= 5 + round * 3; }));
        // The twelve rounds give each way of ending four turns: Stop, CloseStream, or FreePort
        // alone.
        switch (round % 3) {
            case 0:
                EXPECT_EQ(Kntr4_Stop(port), 1);
                break;
            case 1:
                EXPECT_EQ(Kntr4_CloseStream(port), 1);
                break;
            default:
                break;  // straight to FreePort
        }
        // After Stop or CloseStream a callback during FreePort is already late. In the third way
        // callbacks may still run until FreePort returns, so the flag must wait for it.
        if (round % 3 != 2) {
            guard.closed = true;
        }
        EXPECT_EQ(Kntr4_FreePort(port), 1);
        guard.closed = true;
        // Feeding stops only after the port is freed, so input overlaps the whole teardown. The
        // join must come before guard, port and stop go out of scope, as the feeder uses the last
        // two by reference.
        stop = true;
        feeder.join();
        EXPECT_EQ(guard.late, 0) << "round " << round;
    }
}

// A stream client's thread opens and feeds the port while another thread stops, restarts and
// closes it: every call returns, nothing crashes, and the port frees cleanly.
TEST(KinetraStreamInput, OpenAndFeedWhileAnotherThreadStopsAndCloses)
{
    const std::vector<uint8_t> data = ReadFile(testenv::Fixture("h264.ts"));
    const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_TS);
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    std::atomic<bool> stop{false};
    // Results are ignored here and in the loop below: with two threads racing, a call may rightly
    // be refused because the other one has just closed or stopped the stream.
    std::thread client([&] {
        while (!stop) {
            Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 0);
            // Only whole chunks are sent and a shorter tail is dropped. Adding to the offset,
            // instead of subtracting from the size, keeps the unsigned comparison right for data
            // shorter than one chunk.
            for (size_t at = 0; at + 1316 <= data.size() && !stop; at += 1316) {
                Kntr4_InputData(port.get(), data.data() + at, 1316);
            }
        }
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // Play, pause, stop and close take turns 5 ms apart, so one cycle takes at least 20 ms and
    // about 75 cycles at most fit into the 1500 ms.
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        switch (i % 4) {
            case 0:
                Kntr4_Play(port.get(), nullptr);
                break;
            case 1:
                Kntr4_Pause(port.get(), 1);
                break;
            case 2:
                Kntr4_Stop(port.get());
                break;
            default:
                Kntr4_CloseStream(port.get());
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    client.join();
    // The client is joined, so nothing can reopen the stream now. The loop's last turn may have
    // closed it already, and the call is still expected to answer 1.
    EXPECT_EQ(Kntr4_CloseStream(port.get()), 1);
}

// A stream whose data stops (a camera dropped, or never sent a picture) is stopped: the stop
// returns although the play thread waits for data, reports nothing, and the port plays again what
// comes afterwards.
struct StopCase {
    const char* name;
    uint32_t mode;
    size_t bytesBefore;  // fed before the stop; SIZE_MAX for the first half of the recording
    int picturesBefore;  // shown before the stop
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}

class KinetraStreamStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(KinetraStreamStop, StopReturnsWhenTheDataHasStoppedAndPlayGoesOn)
{
    const StopCase& c = GetParam();
    const std::vector<uint8_t> data = ReadFile(testenv::Fixture("h264.ps"));
    ASSERT_FALSE(data.empty());
    // SIZE_MAX is cut down to half the recording, 0 stays 0, and 16384 stays as it is unless half
    // the recording is smaller.
    const size_t cut = std::min(c.bytesBefore, data.size() / 2);
    const std::vector<uint8_t> before(data.begin(),
                                      data.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_PS);
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), c.mode), 1);
    ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 0), 1);
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    ASSERT_TRUE(Feed(port.get(), before, 4096));
    // Cases that expect 0 pictures pass here at once; the quiet period that follows is what brings
    // the play thread to the point of waiting for data.
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.pictures >= c.picturesBefore; }));
    ASSERT_TRUE(recorder.WaitForQuiet(std::chrono::milliseconds(500)))
        << "the play thread waits for more data";

    // Stop runs on its own thread so that a hang becomes a failure after ten seconds. The async
    // policy is needed: a deferred call would not start until get().
    auto stopped = std::async(std::launch::async, [&] { return Kntr4_Stop(port.get()); });
    if (stopped.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop waits for data that never comes";
        Feed(port.get(), data, 4096);  // lets the stuck stop return, so that the test can end
    }
    EXPECT_EQ(stopped.get(), 1);
    EXPECT_EQ(recorder.runTimeReports, 0) << "a stop is no stream error";
    EXPECT_EQ(recorder.fileEnds, 0) << "nor the end of the stream";

    // The count so far is the baseline. The recording is then fed again from its beginning, and
    // more than ten further pictures must follow.
    const int shown = recorder.pictures;
    ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
    ASSERT_TRUE(Feed(port.get(), data, 4096));
    EXPECT_TRUE(recorder.WaitFor([&] { return recorder.pictures > shown + 10; }));
    EXPECT_EQ(Kntr4_CloseStream(port.get()), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinetraStreamStop,
    ::testing::Values(StopCase{"RealTimeBeforeAnyData", KNTR4_STREAM_REALTIME, 0, 0},
                      StopCase{"RealTimeWhileOpening", KNTR4_STREAM_REALTIME, 16384, 0},
                      StopCase{"RealTimeAfterPictures", KNTR4_STREAM_REALTIME, SIZE_MAX, 10},
                      StopCase{"FileModeBeforeAnyData", KNTR4_STREAM_FILE, 0, 0},
                      StopCase{"FileModeAfterPictures", KNTR4_STREAM_FILE, SIZE_MAX, 10}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Sound whose channel layout shrinks part-way plays on to the end with its pictures, from a file
// and from a stream: two transport streams joined end to end (stereo, then mono, as a camera that
// switches its sound), and mono whose first header says 7 channels (that frame decodes as 7.1 and
// is mixed down to two).
struct LayoutCase {
    const char* name;
    const char* file;
    bool stream;
    // A lower bound, not the exact number of pictures.
    int pictures;
};

void PrintTo(const LayoutCase& c, std::ostream* out)
{
    *out << c.file << (c.stream ? " as a stream" : " as a file");
}

class KinetraSoundLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(KinetraSoundLayout, PlaysOnWhenTheLayoutShrinks)
{
    const LayoutCase& c = GetParam();
    CallbackRecorder recorder;
    ScopedPort port;
    recorder.Attach(port.get());
    if (c.stream) {
        const std::vector<uint8_t> header = HeaderFor(SYSTEM_MPEG2_TS);
        ASSERT_EQ(Kntr4_SetStreamOpenMode(port.get(), KNTR4_STREAM_REALTIME), 1);
        ASSERT_EQ(Kntr4_OpenStream(port.get(), header.data(), MEDIA_HEADER_SIZE, 6144000), 1);
        ASSERT_EQ(Kntr4_Play(port.get(), nullptr), 1);
        ASSERT_TRUE(Feed(port.get(), ReadFile(testenv::Fixture(c.file)), 1316));
        // Without the end mark the stream would go on waiting for data, and the end awaited below
        // would not come.
        ASSERT_EQ(Kntr4_InputData(port.get(), nullptr, 0), 1);
    } else {
        ASSERT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture(c.file).c_str()), 0);
        ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
        // Raises the play speed to shorten the wait for the end; only the file cases do this.
        for (int i = 0; i < 4; ++i) {
            Kntr4_Fast(port.get());
        }
    }
    ASSERT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }, std::chrono::seconds(60)));
    EXPECT_GE(recorder.pictures, c.pictures);
    // Bit n stands for sound blocks of n channels, so the expected mask is 2 + 4 = 6. The
    // comparison is exact: a 7.1 frame delivered without the mix-down would set bit 8 and fail.
    EXPECT_EQ(recorder.audioChannelCounts, (1u << 1) | (1u << 2))
        << "sound of two channels, then of one";
    EXPECT_EQ(recorder.runTimeReports, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, KinetraSoundLayout,
    ::testing::Values(LayoutCase{"StereoThenMonoFile", "sound_stereo_then_mono.ts", false, 95},
                      LayoutCase{"StereoThenMonoStream", "sound_stereo_then_mono.ts", true, 95},
                      LayoutCase{"SevenThenMonoFile", "sound_seven_then_mono.ts", false, 48},
                      LayoutCase{"SevenThenMonoStream", "sound_seven_then_mono.ts", true, 48}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// Files that are not what they claim: an error code, or the playable part played.
TEST(KinetraBadFile, DamagedOrLyingFiles)
{
    const std::string dir = ::testing::TempDir();
    const std::vector<uint8_t> ps = ReadFile(testenv::Fixture("h264.ps"));
    const std::vector<uint8_t> mp4 = ReadFile(testenv::Fixture("h264_aac.mp4"));
    // Writes the two parts one after the other, so a header can be put before any body; an empty
    // second part leaves the first alone. The stream closes when the lambda returns, so the data
    // is in the file before a port opens it.
    auto write = [&](const std::string& name, const std::vector<uint8_t>& a,
                     const std::vector<uint8_t>& b) {
        std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(a.data()), static_cast<std::streamsize>(a.size()));
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return path;
    };
    std::vector<uint8_t> garbage(100000, 0x5a);
    const std::vector<uint8_t> none;
    const std::vector<uint8_t> half(ps.begin(),
                                    ps.begin() + static_cast<std::ptrdiff_t>(ps.size() / 2));
    // Needs a fixture of at least 5000 bytes, as the iterator is advanced without a check.
    const std::vector<uint8_t> mp4Start(mp4.begin(), mp4.begin() + 5000);
    struct Case {
        std::string path;
        bool opens;
        uint32_t error;
    };
    // All the files are written while this array is initialised, before the first one is opened.
    // The case with a transport stream header over a program stream must open and play, so a wrong
    // format in the header alone is no reason to refuse a file.
    const Case cases[] = {
        {write("garbage.bin", garbage, none), false, KNTR4_ERR_FORMAT},
        {write("empty.bin", none, none), false, KNTR4_ERR_FORMAT},
        {write("header_only.rec", HeaderFor(SYSTEM_MPEG2_PS), none), false, KNTR4_ERR_FORMAT},
        {write("header_then_garbage.rec", HeaderFor(SYSTEM_MPEG2_PS), garbage), false,
         KNTR4_ERR_FORMAT},
        {write("cut.mp4", mp4Start, none), false, KNTR4_ERR_FORMAT},
        {write("half.ps", half, none), true, KNTR4_ERR_NONE},
        {write("lying_header.rec", HeaderFor(SYSTEM_MPEG2_TS), ps), true, KNTR4_ERR_NONE},
        // A still picture under a recording's name.
        {testenv::Fixture("picture_jpeg.ps"), false, KNTR4_ERR_FORMAT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CallbackRecorder recorder;
        ScopedPort port;
        recorder.Attach(port.get());
        // Comparing with c.opens checks both directions: a bad file that opens fails the test just
        // as a playable one that is refused.
        ASSERT_EQ(Kntr4_OpenFile(port.get(), c.path.c_str()) != 0, c.opens);
        if (!c.opens) {
            EXPECT_EQ(Kntr4_GetLastError(port.get()), c.error);
            continue;
        }
        ASSERT_NE(Kntr4_Play(port.get(), nullptr), 0);
        for (int i = 0; i < 4; ++i) {
            Kntr4_Fast(port.get());
        }
        EXPECT_TRUE(recorder.WaitFor([&] { return recorder.fileEnds > 0; }));
        // Half a recording must still give a fair number of pictures and a proper end, not just
        // open without an error.
        EXPECT_GT(recorder.pictures, 20);
    }
}

}  // namespace
