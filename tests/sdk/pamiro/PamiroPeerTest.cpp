// The layer against a real RTSP server acting as the device (gst-rtsp-server with Digest, serving
// 320x240 H.264 with G.711 A-law): login refused and accepted, the header block first, a stream
// that FFmpeg decodes, stop and logout ending the callbacks, two sessions under one Init count,
// the configuration read-out and the preview on a video surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "GstRtspPeerProcess.h"
#include "Pamiro.h"
#include "SettingsFile.h"
#include "StreamRecorder.h"
#include "TestSurface.h"
#include "media/MediaHeaderReader.h"
#include "pamiro/ResolutionTable.h"
#include "testkit/FfmpegMedia.h"

using namespace std::chrono_literals;
using pamiro_test::StreamRecorder;

namespace {

// The peer is started with this login and Login() sends the same one, so the two cannot drift
// apart.
constexpr const char* kUser = "alice";
constexpr const char* kPassword = "pa55word";
// About two seconds of the peer's 500 kbit/s video.
constexpr std::size_t kTwoSeconds = 100000;
// G.711 goes in the first audio stream: 8000 bytes a second.
constexpr std::size_t kOneSecondOfSound = 8000;
// A limit for waits that end as soon as their condition holds: a slow machine gets time, a fast
// one loses none.
constexpr auto kBound = 30s;

class PamiroPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings come first, so that they are active before any login builds a URL, and Init
        // comes last, once there is a device to talk to.
        ASSERT_TRUE(m_settings.Activate());
        m_peer = std::make_unique<testpeer::GstRtspPeerProcess>(std::vector<std::string>{
            "--seconds", "120", "--live", "1", "--user", kUser, "--password", kPassword});
        ASSERT_GT(m_peer->Port(), 0);
        ASSERT_EQ(PAMIRO_Init(), 1);
    }

    void TearDown() override
    {
        // Cleanup runs while the peer is still up, so streams a failed test left open are ended
        // against a live device.
        EXPECT_EQ(PAMIRO_Cleanup(), 1);
        m_peer.reset();
    }

    int32_t Login(const char* password = kPassword)
    {
        PAMIRO_DEVICE_INFO info;
        // Filled with a pattern first, so that the zero expected below must have been written by
        // the login and cannot be left over from the stack.
        std::memset(&info, 0xAB, sizeof(info));
        const int32_t id = PAMIRO_Login("127.0.0.1", static_cast<uint16_t>(m_peer->Port()), kUser,
                                        password, &info);
        if (id >= 0) {
            EXPECT_EQ(info.byData[0], 0);
        }
        return id;
    }

    // Logs in and starts a stream into `recorder` that has delivered its first block.
    void StartStream(StreamRecorder& recorder, int32_t& id, int32_t& handle)
    {
        // A fatal assertion leaves only this helper, not the test that called it. The results
        // therefore go out through references, and callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they do not go on with a handle of -1.
        id = Login();
        ASSERT_GE(id, 0);
        handle = Play(id, &recorder);
        ASSERT_GE(handle, 0);
        ASSERT_TRUE(recorder.WaitForBytes(1, kBound));
    }

    // Without a recorder no callback is set, and without a surface there is no preview. The
    // recorder is passed as the raw user pointer, so it must live until the stream has been
    // stopped.
    static int32_t Play(int32_t userId, StreamRecorder* recorder, void* surface = nullptr)
    {
        PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, surface, nullptr};
        return PAMIRO_RealPlay_V30(userId, &client,
                                   recorder != nullptr ? &StreamRecorder::Callback : nullptr,
                                   recorder, 0);
    }

    std::unique_ptr<testpeer::GstRtspPeerProcess> m_peer;
    // The path has no placeholders, so every channel and link mode asks for the peer's one stream.
    // The bound is three times the default of 5000 ms.
    pamiro_test::SettingsFile m_settings{"url_path = /stream\nanswer_timeout_ms = 15000\n"};
};

}  // namespace

TEST_F(PamiroPeer, LoginRefusedThenAccepted)
{
    EXPECT_EQ(Login("wrong"), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_PASSWORD));
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    // The refused login above set an error on this thread; success has to clear it.
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_NONE));
    // The same user logs in again while the first login is still open. Each login gets an id of
    // its own, and the last line shows that ending the first leaves the second valid.
    const int32_t second = Login();
    ASSERT_GE(second, 0);
    EXPECT_NE(second, id);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
    EXPECT_EQ(PAMIRO_Logout(id), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    EXPECT_EQ(PAMIRO_Logout(second), 1);
}

TEST_F(PamiroPeer, HeaderBlockFirstThenAStreamFfmpegDecodes)
{
    StreamRecorder recorder;
    int32_t id = -1;
    int32_t handle = -1;
    ASSERT_NO_FATAL_FAILURE(StartStream(recorder, id, handle));
    // The camera sends sound and pictures on streams of their own, and on a loaded machine the
    // sound may come a little behind: wait for both, not for a byte count.
    ASSERT_TRUE(recorder.WaitForStream(
        [](const std::vector<uint8_t>& stream) {
            return stream.size() >= kTwoSeconds &&
                   pstest::PesPayloads(stream, 0xC0).size() >= kOneSecondOfSound;
        },
        kBound));
    ASSERT_EQ(PAMIRO_StopRealPlay(handle), 1);
    // Set directly after the stop has returned, so that a block arriving from here on counts as
    // late. The count is read after the logout, which gives a late block time to show up.
    recorder.MarkStopped();
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    EXPECT_EQ(recorder.Handle(), handle);

    const std::vector<uint32_t> types = recorder.Types();
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[0], static_cast<uint32_t>(PAMIRO_DATA_HEADER));
    // From the second block on there is stream data only: the header block comes once and is not
    // repeated.
    for (std::size_t i = 1; i < types.size(); ++i) {
        ASSERT_EQ(types[i], static_cast<uint32_t>(PAMIRO_DATA_STREAM)) << "block " << i;
    }
    const std::vector<uint8_t> headerBytes = recorder.Header();
    ASSERT_EQ(headerBytes.size(), MEDIA_HEADER_SIZE);
    MediaHeader header;
    ASSERT_TRUE(media::ReadMediaHeader(headerBytes.data(), headerBytes.size(), header));
    EXPECT_EQ(header.systemFormat, SYSTEM_MPEG2_PS);
    EXPECT_EQ(header.videoCodec, VIDEO_H264);
    EXPECT_EQ(header.audioCodec, AUDIO_G711_ALAW);
    EXPECT_EQ(header.audioSampleRate, 8000u);

    const std::vector<uint8_t> stream = recorder.Stream();
    // Fewer than four bytes would make the range below run past the end. 00 00 01 BA is the start
    // code of an MPEG program stream pack, so the stream can be decoded from its first byte.
    ASSERT_GE(stream.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(stream.begin(), stream.begin() + 4),
              (std::vector<uint8_t>{0x00, 0x00, 0x01, 0xBA}));
    const pstest::ReadBack back = pstest::ReadWithFfmpeg(stream);
    EXPECT_GE(back.decodedVideoFrames, 25);
    EXPECT_GT(back.packetsByCodec.count("h264"), 0u);
    // 0xC0 is the first audio stream id of MPEG. FFmpeg's frame count above covers the pictures;
    // this covers the sound.
    EXPECT_GE(pstest::PesPayloads(stream, 0xC0).size(), kOneSecondOfSound);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
    EXPECT_EQ(recorder.LateBlocks(), 0);
}

TEST_F(PamiroPeer, LogoutEndsTheStreamsOfItsLogin)
{
    StreamRecorder recorder;
    int32_t id = -1;
    int32_t handle = -1;
    ASSERT_NO_FATAL_FAILURE(StartStream(recorder, id, handle));
    // The stream is not stopped first: the logout alone has to end its callbacks and make its
    // handle unknown.
    ASSERT_EQ(PAMIRO_Logout(id), 1);
    recorder.MarkStopped();
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    // The login is gone too, so its old id cannot start another stream.
    EXPECT_EQ(Play(id, &recorder), -1);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    EXPECT_EQ(recorder.LateBlocks(), 0);
}

// Two session objects each hold one Init: the first one's Cleanup leaves the other's stream
// running.
TEST_F(PamiroPeer, TwoSessionsShareOneInitCount)
{
    // With the fixture's Init the count is now two, one for each session.
    ASSERT_EQ(PAMIRO_Init(), 1);
    const int32_t first = Login();
    const int32_t second = Login();
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    StreamRecorder firstData;
    StreamRecorder secondData;
    const int32_t firstHandle = Play(first, &firstData);
    const int32_t secondHandle = Play(second, &secondData);
    ASSERT_GE(firstHandle, 0);
    ASSERT_GE(secondHandle, 0);
    EXPECT_NE(firstHandle, secondHandle);
    ASSERT_TRUE(firstData.WaitForBytes(1, kBound));
    ASSERT_TRUE(secondData.WaitForBytes(1, kBound));

    // The first session goes away as its destructor would: stop, log out, clean up.
    EXPECT_EQ(PAMIRO_StopRealPlay(firstHandle), 1);
    firstData.MarkStopped();
    EXPECT_EQ(PAMIRO_Logout(first), 1);
    // The count falls from two to one, so the library stays up and the second stream must not
    // notice.
    EXPECT_EQ(PAMIRO_Cleanup(), 1);
    // Blocks that came before the Cleanup prove nothing, so the wait starts from the present
    // count: another 50000 bytes, about a second of video, have to arrive.
    const std::size_t before = secondData.StreamBytes();
    EXPECT_TRUE(secondData.WaitForBytes(before + kTwoSeconds / 2, kBound));

    // The fixture's Cleanup is the last one: it ends the second stream too.
    EXPECT_EQ(PAMIRO_Cleanup(), 1);
    secondData.MarkStopped();
    // The count is zero now, and that is checked before the handle, hence a different code from
    // the one a stopped handle gives.
    EXPECT_EQ(PAMIRO_StopRealPlay(secondHandle), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_NOT_INIT));
    ASSERT_EQ(PAMIRO_Init(), 1);  // for the fixture's Cleanup
    // A new Init starts empty: the login made before the last Cleanup does not come back with it.
    EXPECT_EQ(PAMIRO_Logout(second), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    EXPECT_EQ(firstData.LateBlocks(), 0);
    EXPECT_EQ(secondData.LateBlocks(), 0);
}

// 320x240 is resolution code 5 with the 480-line standard, with or without a stream running.
TEST_F(PamiroPeer, ConfigurationFromTheStreamsPictureSize)
{
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    // The idle round comes first, when the login has had no stream yet, so the picture size has to
    // be known without one.
    for (const bool playing : {false, true}) {
        StreamRecorder recorder;
        const int32_t handle = playing ? Play(id, &recorder) : -1;
        if (playing) {
            ASSERT_GE(handle, 0);
            ASSERT_TRUE(recorder.WaitForBytes(1, kBound));
        }
        // Four bytes more than the record, all set to a pattern: this shows both what the call
        // writes and where it stops.
        std::vector<uint8_t> resolution(PAMIRO_RESOLUTION_CFG_SIZE + 4, 0xEE);
        uint32_t returned = 0;
        ASSERT_EQ(PAMIRO_GetDVRConfig(id, PAMIRO_GET_RESOLUTION_CFG, 1, resolution.data(),
                                      static_cast<uint32_t>(resolution.size()), &returned),
                  1);
        // The size of the record, not of the larger buffer that was offered.
        EXPECT_EQ(returned, static_cast<uint32_t>(PAMIRO_RESOLUTION_CFG_SIZE));
        std::vector<uint8_t> standard(PAMIRO_VIDEO_STANDARD_CFG_SIZE, 0xEE);
        ASSERT_EQ(PAMIRO_GetDVRConfig(id, PAMIRO_GET_VIDEO_STANDARD_CFG, 1, standard.data(),
                                      static_cast<uint32_t>(standard.size()), &returned),
                  1);
        EXPECT_EQ(returned, static_cast<uint32_t>(PAMIRO_VIDEO_STANDARD_CFG_SIZE));

        const uint8_t code = resolution[PAMIRO_RESOLUTION_CODE_OFFSET];
        int32_t videoStandard = 0;
        std::memcpy(&videoStandard, standard.data() + PAMIRO_VIDEO_STANDARD_OFFSET, 4);
        EXPECT_EQ(code, 5) << "playing " << playing;
        EXPECT_EQ(videoStandard, 1) << "playing " << playing;
        int width = 0;
        int height = 0;
        // A code stands for a size only together with the video standard, so both values read back
        // go in, and 5 with standard 1 must lead to 320x240 again.
        ASSERT_TRUE(pamiro::SizeOfResolutionCode(code, videoStandard, width, height));
        EXPECT_EQ(width, 320);
        EXPECT_EQ(height, 240);
        // Zero-filled but for the one field; the bytes past the record stay as they were.
        resolution[PAMIRO_RESOLUTION_CODE_OFFSET] = 0;
        // With the code set to zero above, the number of zeros equals the record's size only if no
        // other byte was set.
        EXPECT_EQ(
            std::count(resolution.begin(), resolution.begin() + PAMIRO_RESOLUTION_CFG_SIZE, 0),
            PAMIRO_RESOLUTION_CFG_SIZE);
        EXPECT_EQ(resolution[PAMIRO_RESOLUTION_CFG_SIZE], 0xEE);
        // The recorder ends with this round of the loop, so the stream that calls into it must be
        // stopped before that.
        if (playing) {
            EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
        }
    }
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

TEST_F(PamiroPeer, PreviewShowsTheStreamOnASurface)
{
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    kinetra_test::TestSurface surface;
    // No recorder, hence no callback: the surface alone must be enough to get the stream decoded
    // and shown.
    const int32_t handle = Play(id, nullptr, &surface);
    ASSERT_GE(handle, 0);
    // Nothing here signals a new picture, so the count is polled. The loop also ends at the
    // deadline, and the check behind it then reports how many pictures came.
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (surface.Count() < 10 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_GE(surface.Count(), 10);
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    // Taken after the stop, so no further picture can replace it while its size is read.
    const QImage picture = surface.Picture();
    EXPECT_EQ(picture.width(), 320);
    EXPECT_EQ(picture.height(), 240);
    EXPECT_EQ(PAMIRO_Logout(id), 1);
}

namespace {

// Stops its own stream from inside the data callback at the third block.
struct SelfStopper {
    std::atomic<int32_t> handle{-1};
    std::atomic<int> blocks{0};
    // -1 until the stop has returned, then its result. The callback and the waiting test both read
    // a value of 0 or more as "stopped".
    std::atomic<int> stopResult{-1};
    std::atomic<int> blocksAfterStop{0};
    std::mutex mutex;
    std::condition_variable stopped;

    // Blocks one and two are only counted and the third stops the stream. That stop is called from
    // the very callback it ends, so it must return without waiting for this callback to finish.
    static void Callback(int32_t h, uint32_t, const uint8_t*, uint32_t, void* user)
    {
        auto* self = static_cast<SelfStopper*>(user);
        if (self->stopResult.load() >= 0) {
            ++self->blocksAfterStop;
            return;
        }
        if (++self->blocks < 3) {
            return;
        }
        // Uses the handle passed to the callback, since blocks may arrive before
        // PAMIRO_RealPlay_V30 has returned its handle to the test.
        const int result = PAMIRO_StopRealPlay(h);
        // The result is stored under the mutex although it is atomic: otherwise it could change
        // between the waiter's test of the condition and its going to sleep, and the wake-up would
        // be lost. The lock is not held during the stop itself.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->stopResult = result;
        self->stopped.notify_all();
    }
};

}  // namespace

TEST_F(PamiroPeer, StopFromInsideTheCallback)
{
    const int32_t id = Login();
    ASSERT_GE(id, 0);
    SelfStopper stopper;
    PAMIRO_CLIENT_INFO client{1, PAMIRO_LINK_MAIN, nullptr, nullptr};
    const int32_t handle = PAMIRO_RealPlay_V30(id, &client, &SelfStopper::Callback, &stopper, 0);
    ASSERT_GE(handle, 0);
    {
        std::unique_lock<std::mutex> lock(stopper.mutex);
        // The condition is tested before the first sleep, so a stop that was already over by now
        // is not missed.
        ASSERT_TRUE(
            stopper.stopped.wait_for(lock, kBound, [&] { return stopper.stopResult.load() >= 0; }));
    }
    EXPECT_EQ(stopper.stopResult.load(), 1);
    // The stop from inside the callback was complete: the handle is already unknown to the
    // caller's thread.
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
    EXPECT_EQ(PAMIRO_Logout(id), 1);
    EXPECT_EQ(stopper.blocksAfterStop.load(), 0);
}

// The device goes away in the middle of a stream: the blocks end, and stop and logout still work.
TEST_F(PamiroPeer, DeviceThatGoesAwayEndsTheStream)
{
    StreamRecorder recorder;
    int32_t id = -1;
    int32_t handle = -1;
    ASSERT_NO_FATAL_FAILURE(StartStream(recorder, id, handle));
    // Ends the device under the running stream. TearDown resets the pointer again, which does
    // nothing on an empty one.
    m_peer.reset();
    // Losing the device does not free the handle: the caller still has to stop the stream, and
    // that still succeeds.
    EXPECT_EQ(PAMIRO_StopRealPlay(handle), 1);
    recorder.MarkStopped();
    EXPECT_EQ(PAMIRO_Logout(id), 1);
    EXPECT_EQ(recorder.LateBlocks(), 0);
    uint8_t config[PAMIRO_RESOLUTION_CFG_SIZE];
    // The command is known and the buffer has the exact size of the record, so the ended login is
    // the one reason left for the call to fail.
    EXPECT_EQ(
        PAMIRO_GetDVRConfig(id, PAMIRO_GET_RESOLUTION_CFG, 1, config, sizeof(config), nullptr), 0);
    EXPECT_EQ(PAMIRO_GetLastError(), static_cast<uint32_t>(PAMIRO_ERR_HANDLE));
}
