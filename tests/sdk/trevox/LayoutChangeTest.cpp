// Sound that changes its channel layout part-way, where the camera restarted its sound encoder:
// after the change, in every family of targets, copied or re-encoded, the pictures go on at their
// pace and every beep stays with its flash as before it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseFolderTest.h"
#include "ConvertKit.h"
#include "TestEnv.h"

namespace {

using namespace convertkit::codes;

using LayoutChangeTest = CaseFolderTest<TimingCase>;

constexpr double kTolerance = 0.005;
constexpr size_t kFlashes = 4;            // two each side of the change, a second apart
constexpr double kSoundSeconds = 4.0;     // two parts of 2 s
constexpr double kOneSoundFrame = 0.024;  // an AAC frame at 44.1 kHz, a little over

// Whether the stamps start over at the change (two recordings joined) or run on across it, both
// kinds go on together on one time line, and the restarted encoder's priming, which overlaps the
// sound before it by 43 ms or by as little as 9 ms, is left out.
TEST_P(LayoutChangeTest, EveryBeepStaysWithItsFlash)
{
    const TimingCase& c = GetParam();
    const std::string source = testenv::Fixture(c.source);
    const std::vector<convertkit::Flash> before = convertkit::Flashes(source);
    ASSERT_GE(before.size(), 2u);
    // A beep that opens the file follows no silence, so none is heard there: the first flash is
    // measured where the source's is, and the second gives the distance otherwise.
    const bool firstHeard = !std::isnan(before[0].toBeep);
    const double toBeep = firstHeard ? before[0].toBeep : before[1].toBeep;
    ASSERT_FALSE(std::isnan(toBeep));
    MEDIA_INFO target = convertkit::Target(c.sysFormat, c.videoCode, c.audioCode);
    ASSERT_EQ(ConvertCase(source, target, c.extension, c.scaled), 0);
    std::string out = Output(c.extension);
    if (c.sysFormat == kTov) {
        // Only our layer reads the block format: measured in an MP4 copy of it.
        const std::string copy = (m_dir / "copy.mp4").string();
        ASSERT_EQ(convertkit::Convert(out, copy, convertkit::Target(kMp4, kH264, kAlaw)), 0);
        out = copy;
    }
    const std::vector<convertkit::Flash> after = convertkit::Flashes(out);
    ASSERT_EQ(after.size(), kFlashes);
    // Both parts' sound is kept, but for what the padding and the priming overlap.
    EXPECT_GE(convertkit::SoundSeconds(out), kSoundSeconds - kOneSoundFrame);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i > 0 || firstHeard) {
            EXPECT_NEAR(after[i].toBeep, toBeep, kTolerance) << "flash " << i;
        }
        if (i > 0) {
            EXPECT_NEAR(after[i].shown - after[i - 1].shown, 1.0, kTolerance) << "flash " << i;
        }
    }
}

constexpr const char* kJoined = "flash_beep_layout_joined.ts";
constexpr const char* kSwitched = "flash_beep_layout_switched.ts";
constexpr const char* kLateJoined = "flash_beep_layout_joined_late.ts";
constexpr const char* kLateSwitched = "flash_beep_layout_switched_late.ts";
constexpr const char* kOnFlash = "flash_beep_layout_joined_on_flash.ts";

INSTANTIATE_TEST_SUITE_P(
    StereoThenMono, LayoutChangeTest,
    testing::Values(TimingCase{"JoinedPsCopied", kJoined, kPs, ".ps", kMp2, false},
                    TimingCase{"JoinedTsCopied", kJoined, kTs, ".ts", kAac, false},
                    TimingCase{"JoinedMp4Copied", kJoined, kMp4, ".mp4", kAac, false},
                    TimingCase{"JoinedFlvCopied", kJoined, kFlv, ".flv", kAac, false},
                    TimingCase{"JoinedPsEncoded", kJoined, kPs, ".ps", kMp2, true},
                    TimingCase{"JoinedAviEncoded", kJoined, kAvi, ".avi", kAac, true},
                    // The block format's own extension, as the converter names it.
                    TimingCase{"JoinedBlockEncoded", kJoined, kTov, ".mp4", kAlaw, true},
                    TimingCase{"SwitchedTsCopied", kSwitched, kTs, ".ts", kAac, false},
                    TimingCase{"SwitchedAviEncoded", kSwitched, kAvi, ".avi", kAac, true},
                    // A restarted encoder that moves the sound by 9 ms only.
                    TimingCase{"LateJoinedPsEncoded", kLateJoined, kPs, ".ps", kMp2, true},
                    TimingCase{"LateJoinedTsCopied", kLateJoined, kTs, ".ts", kAac, false},
                    TimingCase{"LateJoinedAviEncoded", kLateJoined, kAvi, ".avi", kAac, true},
                    TimingCase{"LateJoinedBlockEncoded", kLateJoined, kTov, ".mp4", kAlaw, true},
                    TimingCase{"LateSwitchedAviEncoded", kLateSwitched, kAvi, ".avi", kAac, true},
                    // Joined on a flash: the mono part's first beep opens where the stereo
                    // part's padding runs on past its pictures.
                    TimingCase{"OnFlashPsCopied", kOnFlash, kPs, ".ps", kMp2, false},
                    TimingCase{"OnFlashTsCopied", kOnFlash, kTs, ".ts", kAac, false},
                    TimingCase{"OnFlashMp4Copied", kOnFlash, kMp4, ".mp4", kAac, false},
                    TimingCase{"OnFlashPsEncoded", kOnFlash, kPs, ".ps", kMp2, true},
                    TimingCase{"OnFlashTsEncoded", kOnFlash, kTs, ".ts", kAac, true},
                    TimingCase{"OnFlashMp4Encoded", kOnFlash, kMp4, ".mp4", kAac, true},
                    TimingCase{"OnFlashAviEncoded", kOnFlash, kAvi, ".avi", kAac, true}),
    CaseName<TimingCase>);

}  // namespace
