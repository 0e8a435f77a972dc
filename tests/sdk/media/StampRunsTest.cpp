// A source's stamps on one time line: pictures a frame apart go on a frame apart across every jump
// back (a loop, a restart), every leap ahead (a gap in a recording, a restart after more than half
// the 33-bit wrap), across the wrap itself, across a loop back over the wrap, and across a loop
// that libavformat has already moved a whole wrap ahead; sound and pictures of one input instant
// stay within a frame of each other after every jump.
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/StampRuns.h"

namespace {

constexpr int64_t kFrame = 3600;
constexpr int64_t kWrap = int64_t{1} << 33;
constexpr int64_t kHour = 3600 * 90000;

struct Pass {
    int64_t start;  // the first picture's stamp
    int frames;
};

struct JumpCase {
    const char* name;
    std::vector<Pass> passes;  // one after the other, each counting on from its start
    bool jumps;                // whether a later pass is told as a jump (pictures wait for a key)
};

void PrintTo(const JumpCase& c, std::ostream* out)
{
    *out << c.name;
}

class StampRunsTest : public testing::TestWithParam<JumpCase> {};

TEST_P(StampRunsTest, PicturesStayAFrameApartAcrossEveryPass)
{
    const JumpCase& c = GetParam();
    media::StampRuns runs;
    int64_t last = media::StampRuns::kNoTime;
    int jumps = 0;
    for (std::size_t p = 0; p < c.passes.size(); ++p) {
        for (int i = 0; i < c.passes[p].frames; ++i) {
            int64_t dts = c.passes[p].start + i * kFrame;
            int64_t pts = dts;
            const media::StampRuns::Placement placement =
                runs.Place(media::StampRuns::kVideo, dts, pts, 0);
            ASSERT_NE(placement, media::StampRuns::Placement::Dropped);
            jumps += placement == media::StampRuns::Placement::AfterJump ? 1 : 0;
            EXPECT_EQ(runs.Present(media::StampRuns::kVideo, pts), dts);
            if (last != media::StampRuns::kNoTime) {
                ASSERT_EQ(dts - last, kFrame) << "pass " << p << ", picture " << i;
            }
            last = dts;
        }
    }
    EXPECT_EQ(jumps, c.jumps ? static_cast<int>(c.passes.size()) - 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, StampRunsTest,
    testing::Values(
        JumpCase{"LoopsBackToItsStart", {{126000, 100}, {126000, 100}, {126000, 100}}, true},
        JumpCase{"RestartsAtEarlierTimes", {{900000, 50}, {360000, 50}, {3600, 50}}, true},
        JumpCase{"WrapsAt33Bits", {{kWrap - 10 * kFrame, 10}, {0, 10}}, false},
        JumpCase{
            "LoopsBackOverTheWrap", {{kWrap - 50 * kFrame, 100}, {kWrap - 50 * kFrame, 100}}, true},
        // A stream that began an hour in, whose demuxer added a wrap to the loop's stamps.
        JumpCase{"LoopMovedAWrapAhead", {{324000000, 50}, {126000 + kWrap, 50}}, true},
        // Encoders restarted after 14 and 20 hours: read the shorter way round the wrap, their
        // stamps step 12.5 and 6.5 hours ahead.
        JumpCase{"RestartsAfter14Hours", {{14 * kHour, 50}, {3600, 50}}, true},
        JumpCase{"RestartsAfter20Hours", {{20 * kHour, 50}, {3600, 50}}, true},
        JumpCase{"GapOf10Minutes", {{126000, 50}, {126000 + 50 * kFrame + kHour / 6, 50}}, true},
        JumpCase{"GapOf1Hour", {{126000, 50}, {126000 + 50 * kFrame + kHour, 50}}, true}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

// Sound frames and pictures begin a new run together, after a jump back or a leap ahead: neither
// goes back, the sound keeps its own frames' length where it reaches past the pictures' start, and
// the sound and the picture of one input instant stay within a frame of each other, as they were.
TEST(StampRuns, SoundAndPicturesStayTogetherAcrossEveryJump)
{
    constexpr int64_t kAacFrame = 1024 * 90000 / 44100;
    const struct {
        const char* name;
        std::vector<int64_t> passStarts;
    } cases[] = {
        {"loops", {126000, 126000, 126000}},
        {"leaps an hour ahead twice", {126000, 126000 + kHour, 126000 + 2 * kHour}},
        {"restarts after 14 hours", {14 * kHour, 3600, 3600}},
    };
    for (const auto& c : cases) {
        media::StampRuns runs;
        int64_t lastVideo = media::StampRuns::kNoTime;
        int64_t lastAudio = media::StampRuns::kNoTime;
        for (std::size_t pass = 0; pass < c.passStarts.size(); ++pass) {
            const int64_t start = c.passStarts[pass];
            int64_t sound = start;
            // How far each kind was moved, at the pass's first picture and first sound frame.
            int64_t videoShift = 0;
            int64_t audioShift = 0;
            for (int i = 0; i < 25; ++i) {
                int64_t dts = start + i * kFrame;
                int64_t pts = dts + 2 * kFrame;  // shown two frames after it is decoded
                const int64_t inputPts = pts;
                runs.Place(media::StampRuns::kVideo, dts, pts, 0);
                EXPECT_GT(dts, lastVideo) << c.name << ", pass " << pass << ", picture " << i;
                EXPECT_GE(runs.Present(media::StampRuns::kVideo, pts), dts);
                if (i == 0)
                    videoShift = pts - inputPts;
                lastVideo = dts;
                for (; sound <= start + i * kFrame; sound += kAacFrame) {
                    int64_t at = sound;
                    int64_t shown = sound;
                    runs.Place(media::StampRuns::kAudio, at, shown, kAacFrame);
                    EXPECT_GT(at, lastAudio) << c.name << ", pass " << pass << ", sound " << sound;
                    if (sound == start)
                        audioShift = shown - sound;
                    lastAudio = at;
                }
            }
            EXPECT_LE(std::llabs(audioShift - videoShift), kFrame)
                << c.name << ", pass " << pass << ": sound moved " << audioShift << ", pictures "
                << videoShift;
        }
    }
}

}  // namespace

// A converter's time line: pictures joined end to end go on a frame apart although the sound of
// the first part runs on past them, the sound of the second part is shifted as far as its pictures
// (overlapping the first part's, which the converter cuts), and sound that begins again a little
// before its own last frame has ended, with the pictures running on (an encoder restarted), stays
// where it is.
TEST(StampRuns, ConverterRunsKeepThePicturesPace)
{
    constexpr int64_t kAacFrame = 1024 * 90000 / 44100;
    constexpr int64_t kStart = 126000;
    constexpr int64_t kPassLength = 50 * kFrame;
    media::StampRuns runs(media::StampRuns::Join::PicturesGoOn);
    const auto placeSound = [&](int64_t at) {
        int64_t dts = at;
        int64_t pts = at;
        runs.Place(media::StampRuns::kAudio, dts, pts, kAacFrame);
        runs.Present(media::StampRuns::kAudio, pts);
        return dts - at;
    };
    const auto placePicture = [&](int64_t at) {
        int64_t dts = at;
        int64_t pts = at;
        runs.Place(media::StampRuns::kVideo, dts, pts, 0);
        runs.Present(media::StampRuns::kVideo, pts);
        return dts - at;
    };
    // The first part: its sound, a frame of priming ahead, runs past the last picture.
    for (int64_t sound = kStart - kAacFrame; sound < kStart + kPassLength; sound += kAacFrame) {
        ASSERT_EQ(placeSound(sound), 0);
    }
    for (int64_t picture = kStart; picture < kStart + kPassLength; picture += kFrame) {
        ASSERT_EQ(placePicture(picture), 0);
    }
    // The second part starts over: its first picture comes a frame after the last one shown.
    EXPECT_EQ(placePicture(kStart), kPassLength);
    EXPECT_EQ(placeSound(kStart - kAacFrame), kPassLength);
    EXPECT_EQ(placePicture(kStart + kFrame), kPassLength);
    EXPECT_EQ(placeSound(kStart), kPassLength);
    // The sound begins again two frames before its last one ends, as a restarted encoder's
    // does: no jump.
    EXPECT_EQ(placeSound(kStart - kAacFrame), kPassLength);
    EXPECT_EQ(placePicture(kStart + 2 * kFrame), kPassLength);
}
