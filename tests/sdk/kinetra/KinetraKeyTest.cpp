// Our recording extensions on the play path: the encryption type reported in both callback forms,
// playing an encrypted recording with the right key, run-time error 5 with a wrong or missing key,
// and the watermark record of a recording handed to the watermark callback.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"
#include "WaitUntil.h"
#include "testkit/ExtensionFixtures.h"

namespace {

using kinetra_test::ScopedPort;
using kinetra_test::WaitUntil;

// What the extension callbacks and the decode callback report on one port.
struct ExtensionRecorder {
    // Called before the file is opened and played, so that reports made early in the play already
    // find their callback. Each registration passes `this` as the user pointer, which the static
    // callbacks cast back to reach the recorder.
    void Attach(int32_t port)
    {
        Kntr4_SetDecCallBackExMend(port, &OnDecode, nullptr, 0, this);
        Kntr4_SetEncryptTypeCallBack(port, 1, static_cast<KNTR4_ENCRYPT_CB>(&OnEncryptInfo), this);
        Kntr4_SetEncryptTypeValueCallBack(port, 1, &OnEncryptValue, this);
        Kntr4_SetCheckWatermarkCallBack(port, &OnWatermark, this);
        Kntr4_SetRunTimeInfoCallBackEx(port, KNTR4_RUNTIME_PLAY, &OnRunTime, this);
    }
    std::vector<uint8_t> Watermark()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return watermark;
    }

    // Only I420 pictures count; a frame of another type leaves `pictures` untouched, so a test
    // waiting on that counter waits for decoded video.
    static void OnDecode(int32_t, char* buf, int32_t, KNTR4_FRAME_INFO* info, void* user, int32_t)
    {
        auto* self = static_cast<ExtensionRecorder*>(user);
        if (info->nType != KNTR4_T_I420) {
            return;
        }
        // The mean is taken from the first picture alone, so two recordings can be compared
        // however far each has played. The first width * height bytes are read as luma, with no
        // gap between rows.
        if (self->pictures == 0) {
            const auto* luma = reinterpret_cast<const uint8_t*>(buf);
            double sum = 0;
            const int count = info->nWidth * info->nHeight;
            for (int i = 0; i < count; ++i) {
                sum += luma[i];
            }
            self->firstLumaMean = sum / count;
        }
        // Raised after the mean is stored: a test that sees `pictures` above 0 can read
        // `firstLumaMean` at once.
        ++self->pictures;
    }
    static void OnEncryptInfo(int32_t, KNTR4_ENCRYPT_INFO* info, void* user, int32_t)
    {
        static_cast<ExtensionRecorder*>(user)->infoType = info->nEncryptType;
    }
    static void OnEncryptValue(int32_t, int32_t type, void* user, int32_t)
    {
        static_cast<ExtensionRecorder*>(user)->valueType = type;
    }
    static void OnWatermark(int32_t, KNTR4_WATERMARK_INFO* info, void* user)
    {
        auto* self = static_cast<ExtensionRecorder*>(user);
        // The vector is not atomic, so the callback fills it and `Watermark()` copies it under the
        // same mutex. The counter rises after the fill, so a waiter that sees it above 0 finds a
        // record.
        std::lock_guard<std::mutex> lock(self->mutex);
        self->watermark.assign(info->pData, info->pData + info->nDataLen);
        ++self->watermarks;
    }
    static void OnRunTime(int32_t, KNTR4_RUNTIME_INFO* info, void* user)
    {
        // Other run-time errors are ignored, which lets the tests demand an exact count of key
        // errors.
        if (info->nErrorCode == KNTR4_RUNERR_KEY) {
            ++static_cast<ExtensionRecorder*>(user)->keyErrors;
        }
    }

    std::atomic<int> pictures{0};
    std::atomic<double> firstLumaMean{-1};
    // -1 means no callback yet, so that an expected 0, plain, shows that the report really came.
    std::atomic<int> infoType{-1};
    std::atomic<int> valueType{-1};
    std::atomic<int> keyErrors{0};
    std::atomic<int> watermarks{0};
    std::mutex mutex;
    std::vector<uint8_t> watermark;
};

// Plays `fixture` on a fresh port with `key` (none when empty) until `done` holds.
struct PlayedRecording {
    PlayedRecording(const std::string& fixture, const std::string& key)
    {
        recorder.Attach(port.get());
        if (!key.empty()) {
            // The length is given in bits, 128 for these 16 bytes. A shorter key is padded with
            // zeros, as "not-the-key" with its 11 characters and 5 zeros; a longer one is cut.
            std::vector<char> buffer(16, 0);
            std::memcpy(buffer.data(), key.data(), std::min<size_t>(key.size(), 16));
            EXPECT_EQ(Kntr4_SetSecretKey(port.get(), 1, buffer.data(), 128), 1);
        }
        EXPECT_NE(Kntr4_OpenFile(port.get(), testenv::Fixture(fixture).c_str()), 0);
        EXPECT_NE(Kntr4_Play(port.get(), nullptr), 0);
    }
    // Declared before the port and so destroyed after it: callbacks on the port never outlive the
    // recorder they write to.
    ExtensionRecorder recorder;
    ScopedPort port;
};

std::string FixtureKey()
{
    const std::vector<uint8_t> key = extfixtures::Key();
    return std::string(key.begin(), key.end());
}

class KinetraEncrypted : public ::testing::TestWithParam<const char*> {};

TEST_P(KinetraEncrypted, ReportsItsTypeWithoutAKeyAndErrorFive)
{
    PlayedRecording play(std::string("recording_") + GetParam() + "_enc.rec", "");
    ASSERT_TRUE(WaitUntil([&] { return play.recorder.keyErrors > 0; }));
    // Both types are read with no further wait, so they must have been reported before the key
    // error.
    EXPECT_EQ(play.recorder.infoType, 1) << "the information record says encrypted";
    EXPECT_EQ(play.recorder.valueType, 1) << "and so does the plain value";
    EXPECT_EQ(play.recorder.pictures, 0) << "nothing undecrypted is decoded";
}

TEST_P(KinetraEncrypted, WrongKeyGivesErrorFiveOnceAndNoPicture)
{
    PlayedRecording play(std::string("recording_") + GetParam() + "_enc.rec", "not-the-key");
    ASSERT_TRUE(WaitUntil([&] { return play.recorder.keyErrors > 0; }));
    // Counted after the stop, so that a repeated error during the play would show as well.
    EXPECT_EQ(Kntr4_Stop(play.port.get()), 1);
    EXPECT_EQ(play.recorder.keyErrors, 1);
    EXPECT_EQ(play.recorder.pictures, 0);
}

TEST_P(KinetraEncrypted, RightKeyGivenAfterAWrongOneDecodesFromTheNextSeek)
{
    PlayedRecording play(std::string("recording_") + GetParam() + "_enc.rec", "not-the-key");
    ASSERT_TRUE(WaitUntil([&] { return play.recorder.keyErrors > 0; }));
    const std::string key = FixtureKey();
    ASSERT_EQ(Kntr4_SetSecretKey(play.port.get(), 1, key.c_str(), 128), 1);
    // The seek to picture 0 makes decoding start afresh with the new key; the error count must
    // then stay at 1.
    EXPECT_EQ(Kntr4_SetCurrentFrameNum(play.port.get(), 0), 1);
    EXPECT_TRUE(WaitUntil([&] { return play.recorder.pictures > 0; }));
    EXPECT_EQ(play.recorder.keyErrors, 1);
}

TEST_P(KinetraEncrypted, RightKeyShowsThePicturesOfTheClearRecording)
{
    PlayedRecording clear(std::string("recording_") + GetParam() + "_ext.rec", "");
    PlayedRecording play(std::string("recording_") + GetParam() + "_enc.rec", FixtureKey());
    ASSERT_TRUE(WaitUntil([&] { return play.recorder.pictures > 5; }));
    ASSERT_TRUE(WaitUntil([&] { return clear.recorder.pictures > 0; }));
    EXPECT_EQ(play.recorder.keyErrors, 0);
    EXPECT_EQ(play.recorder.valueType, 1);
    EXPECT_EQ(clear.recorder.valueType, 0) << "the clear recording reports plain";
    // Half a grey level of the 0 to 255 range, between the first picture of each recording.
    EXPECT_NEAR(play.recorder.firstLumaMean, clear.recorder.firstLumaMean, 0.5);
}

TEST_P(KinetraEncrypted, WatermarkedRecordingCallsBackWithItsRecord)
{
    PlayedRecording play(std::string("recording_") + GetParam() + "_ext.rec", "");
    ASSERT_TRUE(WaitUntil([&] { return play.recorder.watermarks > 0; }));
    uint8_t expected[media::WATERMARK_RECORD_SIZE];
    media::EncodeWatermark(extfixtures::Watermark(), expected);
    EXPECT_EQ(play.recorder.Watermark(),
              std::vector<uint8_t>(expected, expected + sizeof expected));
    const std::vector<uint8_t> raw = play.recorder.Watermark();
    // Must hold before bytes 17 and 18 are indexed. The literal values check the layout
    // independently of the encoder that built `expected`.
    ASSERT_EQ(raw.size(), 21u);
    EXPECT_EQ(raw[17], 'X') << "the prefix marker at byte 17";
    EXPECT_EQ(raw[18], 'A');
}

INSTANTIATE_TEST_SUITE_P(Codecs, KinetraEncrypted, ::testing::Values("h264", "h265"));

TEST(KinetraSecretKey, RefusesMissingOrOverlongKeys)
{
    ScopedPort port;
    // 40 bytes are 320 bits, so the overlong length below still lies within the array and is
    // refused for its size alone.
    const char key[40] = "0123456789abcdef";
    EXPECT_EQ(Kntr4_SetSecretKey(port.get(), 1, nullptr, 128), 0);
    EXPECT_EQ(Kntr4_GetLastError(port.get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    EXPECT_EQ(Kntr4_SetSecretKey(port.get(), 1, key, 0), 0);
    EXPECT_EQ(Kntr4_SetSecretKey(port.get(), 1, key, 320), 0);
    // The earlier refusals leave the port able to take a valid key.
    EXPECT_EQ(Kntr4_SetSecretKey(port.get(), 1, key, 128), 1);
}

}  // namespace
