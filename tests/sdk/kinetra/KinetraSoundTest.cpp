// Sound in share mode: several ports audible at once with their own volume and amplification.
// The test machine may have no sound device: sound on must then mean silence, not an error.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "CallbackRecorder.h"
#include "Kinetra.h"
#include "TestEnv.h"

namespace {

using kinetra_test::CallbackRecorder;
using kinetra_test::ScopedPort;

TEST(KinetraSound, SharedSoundOnSeveralPorts)
{
    int argc = 1;
    char name[] = "kinetra_sound_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);  // the sound output lives in the application

    const char* files[] = {"h264_aac.mp4", "h264_alaw.mkv", "h264_ulaw.mov"};
    CallbackRecorder recorders[3];
    ScopedPort ports[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t port = ports[i].get();
        recorders[i].Attach(port);
        ASSERT_NE(Kntr4_OpenFile(port, testenv::Fixture(files[i]).c_str()), 0) << files[i];
        ASSERT_EQ(Kntr4_PlaySoundShare(port), 1);
        ASSERT_EQ(Kntr4_SetVolume(port, static_cast<uint16_t>(0x4000 * (i + 1))), 1);
        ASSERT_EQ(Kntr4_AdjustWaveAudio(port, i * 50), 1);
        ASSERT_NE(Kntr4_Play(port, nullptr), 0);
    }
    EXPECT_EQ(Kntr4_AdjustWaveAudio(ports[0].get(), 101), 0);
    EXPECT_EQ(Kntr4_GetLastError(ports[0].get()), static_cast<uint32_t>(KNTR4_ERR_PARAM));
    EXPECT_EQ(Kntr4_AdjustWaveAudio(ports[0].get(), -1), 0);

    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(recorders[i].WaitFor([&] { return recorders[i].audioBlocks > 5; })) << files[i];
        EXPECT_EQ(recorders[i].runTimeReports, 0);
    }
    EXPECT_EQ(Kntr4_StopSoundShare(ports[1].get()), 1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Kntr4_Stop(ports[i].get()), 1);
    }
    EXPECT_EQ(Kntr4_PlaySoundShare(12345), 0);
}

}  // namespace
