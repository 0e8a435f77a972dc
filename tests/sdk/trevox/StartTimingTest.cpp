// Where an output starts: sound that starts before the first picture stays with the pictures in
// every container, AVI's included, copied or re-encoded; a recording cut inside a group of
// pictures begins at its first key picture, with its sound.
#include <cmath>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "CaseFolderTest.h"
#include "ConvertKit.h"
#include "TestEnv.h"

namespace {

using namespace convertkit::codes;

// Each source's sound starts before its first picture, in step with it.
using LeadingSoundTest = CaseFolderTest<TimingCase>;

constexpr double kLeadTolerance = 0.005;

// Sound that starts before the first picture keeps its beeps with their flashes: where the
// container stamps it (MP4, TS) as it is, and in AVI, which has no stamps, without the sound from
// before the output's start, cut to the sample when re-encoded and at a packet's start when
// copied.
TEST_P(LeadingSoundTest, TheBeepStaysWithItsFlash)
{
    const TimingCase& c = GetParam();
    const std::string source = testenv::Fixture(c.source);
    const double expected = convertkit::FlashToBeep(source);
    ASSERT_NEAR(expected, 0.0, kLeadTolerance);
    MEDIA_INFO target = convertkit::Target(c.sysFormat, c.videoCode, c.audioCode);
    if (c.audioCode == kAac) {
        // The converter's AAC: 8 kHz at 16 kbit/s.
        target.dwSampleRate = 8000;
        target.dwAudioBitRate = 16000;
    }
    ASSERT_EQ(ConvertCase(source, target, c.extension, c.scaled), 0);
    const std::string out = Output(c.extension);
    EXPECT_NEAR(convertkit::FlashToBeep(out), expected, kLeadTolerance);
    EXPECT_TRUE(convertkit::ReadPictureTimes(out).cleanDecode);
}

INSTANTIATE_TEST_SUITE_P(
    LeadByContainer, LeadingSoundTest,
    testing::Values(
        TimingCase{"Lead100AviCopied", "flash_beep_lead100.mp4", kAvi, ".avi", kAac, false},
        TimingCase{"Lead100AviEncoded", "flash_beep_lead100.mp4", kAvi, ".avi", kAac, true},
        TimingCase{"Lead100AviAlawCopied", "flash_beep_lead100_alaw.mkv", kAvi, ".avi", kAlaw,
                   false},
        TimingCase{"Lead100AviAlawEncoded", "flash_beep_lead100_alaw.mkv", kAvi, ".avi", kAlaw,
                   true},
        TimingCase{"Lead100Mp4Copied", "flash_beep_lead100.mp4", kMp4, ".mp4", kAac, false},
        TimingCase{"Lead300AviCopied", "flash_beep_lead300.mp4", kAvi, ".avi", kAac, false},
        TimingCase{"Lead300AviEncoded", "flash_beep_lead300.mp4", kAvi, ".avi", kAac, true},
        TimingCase{"Lead300AviAlawCopied", "flash_beep_lead300_alaw.mkv", kAvi, ".avi", kAlaw,
                   false},
        TimingCase{"Lead300AviAlawEncoded", "flash_beep_lead300_alaw.mkv", kAvi, ".avi", kAlaw,
                   true},
        TimingCase{"Lead300TsCopied", "flash_beep_lead300.mp4", kTs, ".ts", kAac, false}),
    CaseName<TimingCase>);

struct MidGroupCase {
    const char* name;
    int32_t sysFormat;
    const char* extension;
    int32_t audioCode;
    bool scaled;  // re-encodes the pictures
};

using MidGroupTest = CaseFolderTest<MidGroupCase>;

// The pictures of a transport stream cut 0.6 s into its first group: from its first key picture
// on, a second's worth short of its 6 s.
constexpr size_t kDecodablePictures = 125;
// The sound starts with the first picture, to a packet of its 44.1 kHz AAC (23 ms).
constexpr double kSoundPacket = 0.030;

// A recording cut inside a group of pictures begins at its first key picture, with its sound,
// whether copied or re-encoded: every picture decodes and the beeps stay with their flashes.
TEST_P(MidGroupTest, BeginsAtTheFirstKeyPictureWithItsSound)
{
    const MidGroupCase& c = GetParam();
    const std::string source = testenv::Fixture("flash_beep_midgroup.ts");
    MEDIA_INFO target = convertkit::Target(c.sysFormat, kH264, c.audioCode);
    ASSERT_EQ(ConvertCase(source, target, c.extension, c.scaled), 0);
    const std::string out = Output(c.extension);
    EXPECT_TRUE(convertkit::StartsWithKeyPicture(out));
    const convertkit::PictureTimes times = convertkit::ReadPictureTimes(out);
    EXPECT_TRUE(times.cleanDecode) << times.log;
    EXPECT_EQ(times.framePts.size(), kDecodablePictures);
    const std::pair<double, double> starts = convertkit::StartTimes(out);
    EXPECT_NEAR(starts.second, starts.first, kSoundPacket);
    EXPECT_NEAR(convertkit::FlashToBeep(out),
                convertkit::FlashToBeep(testenv::Fixture("flash_beep.mp4")), kLeadTolerance);
}

INSTANTIATE_TEST_SUITE_P(CutTransportStream, MidGroupTest,
                         testing::Values(MidGroupCase{"Mp4Copied", kMp4, ".mp4", kAac, false},
                                         MidGroupCase{"TsCopied", kTs, ".ts", kAac, false},
                                         MidGroupCase{"PsCopied", kPs, ".ps", kMp2, false},
                                         MidGroupCase{"AviCopied", kAvi, ".avi", kAlaw, false},
                                         MidGroupCase{"AviEncoded", kAvi, ".avi", kAac, true}),
                         CaseName<MidGroupCase>);

}  // namespace
