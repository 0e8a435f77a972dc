// A source's stamps on one time line: pictures a frame apart go on a frame apart across every jump
// back (a loop, a restart), every leap ahead (a gap in a recording, a restart after more than half
// the 33-bit wrap), across the wrap itself, across a loop back over the wrap, and across a loop
// that libavformat has already moved a whole wrap ahead; sound and pictures of one input instant
// stay within a frame of each other after every jump.
#include <algorithm>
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
        // Back by less than an encoder's overlap, which a converter would keep.
        JumpCase{"StepsBackFivePictures", {{126000, 50}, {126000 + 45 * kFrame, 50}}, true},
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

// A camera's stream as it comes: its sound `lead` seconds ahead of the pictures of the same
// instant (behind when negative), each pass's sound `extra` seconds longer than its pictures
// (shorter when negative, as a pass's AAC padding or a late start leaves it), an optional
// silence in each pass's sound.
struct Interleaving {
    const char* name;
    double lead;
    double extra;
    double silenceFrom = 0;  // s into each pass; silenceTo 0: none
    double silenceTo = 0;
};

struct Placed {
    std::vector<int64_t> pictures;   // presentation times, in order
    std::vector<int64_t> shifts[2];  // per pass: how far each kind's frame 1.5 s in was moved
    int64_t soundOverlap = 0;        // the most a sound frame began before the one before ended
    int soundDropped = 0;
};

Placed PlaceCamera(const std::vector<int64_t>& passStarts, const Interleaving& c)
{
    constexpr int64_t kAacFrame = 1024 * 90000 / 44100;
    constexpr int kPictures = 50;
    struct Event {
        double arrives;
        bool video;
        int64_t stamp;
        std::size_t pass;
    };
    std::vector<Event> events;
    for (std::size_t pass = 0; pass < passStarts.size(); ++pass) {
        const int64_t start = passStarts[pass];
        // Each kind comes in its own order, pass after pass.
        const double picturesFrom = static_cast<double>(pass) * kPictures * kFrame;
        const double soundFrom = static_cast<double>(pass) * (kPictures * kFrame + c.extra * 90000);
        for (int i = 0; i < kPictures; ++i)
            events.push_back({picturesFrom + i * kFrame, true, start + i * kFrame, pass});
        const int64_t soundEnd = start + kPictures * kFrame + static_cast<int64_t>(c.extra * 90000);
        for (int64_t at = start; at + kAacFrame <= soundEnd; at += kAacFrame) {
            const double in = static_cast<double>(at - start) / 90000;
            if (in >= c.silenceFrom && in < c.silenceTo)
                continue;
            events.push_back(
                {soundFrom + static_cast<double>(at - start) - c.lead * 90000, false, at, pass});
        }
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.arrives < b.arrives; });
    media::StampRuns runs;
    Placed placed;
    placed.shifts[0].assign(passStarts.size(), 0);
    placed.shifts[1].assign(passStarts.size(), 0);
    int64_t soundEnd = media::StampRuns::kNoTime;
    for (const Event& e : events) {
        const auto kind = e.video ? media::StampRuns::kVideo : media::StampRuns::kAudio;
        int64_t dts = e.stamp;
        int64_t pts = e.video ? e.stamp + 2 * kFrame : e.stamp;
        const int64_t inputPts = pts;
        if (runs.Place(kind, dts, pts, e.video ? 0 : kAacFrame) ==
            media::StampRuns::Placement::Dropped) {
            ++placed.soundDropped;
            continue;
        }
        pts = runs.Present(kind, pts);
        if (e.stamp == passStarts[e.pass] + 37 * kFrame ||
            (!e.video && e.stamp - passStarts[e.pass] == (37 * kFrame / kAacFrame) * kAacFrame))
            placed.shifts[kind][e.pass] = pts - inputPts;
        if (e.video) {
            placed.pictures.push_back(pts);
        } else {
            if (soundEnd != media::StampRuns::kNoTime)
                placed.soundOverlap = std::max(placed.soundOverlap, soundEnd - dts);
            soundEnd = dts + kAacFrame;
        }
    }
    return placed;
}

// A camera restarted after 14 or 20 hours, a recording with an hour's gap and a plain loop, with
// their sound ahead of or behind their pictures in the stream, longer or shorter than them: the
// pictures go on one frame apart across every jump, the sound never overlaps itself, and the
// sound and pictures of one instant are moved alike. Sound that resumes after a silence is no jump.
TEST(StampRuns, CamerasJumpsReachTheOutputAsOneFrame)
{
    const struct {
        const char* name;
        std::vector<int64_t> passStarts;
    } sources[] = {
        {"loops", {126000, 126000, 126000}},
        {"restarts after 14 hours", {14 * kHour, 3600, 3600 + 50 * kFrame}},
        {"restarts after 20 hours", {20 * kHour, 3600, 3600 + 50 * kFrame}},
        {"gaps of an hour", {126000, 126000 + kHour, 126000 + 2 * kHour}},
    };
    const Interleaving interleavings[] = {
        {"sound 0.4 s ahead, 0.17 s longer", 0.4, 0.17},
        {"sound 0.4 s ahead, 0.26 s shorter", 0.4, -0.26},
        {"sound 0.4 s behind, 0.17 s longer", -0.4, 0.17},
        {"sound 0.4 s behind, 0.26 s shorter", -0.4, -0.26},
        {"sound with the pictures, 0.06 s longer", 0, 0.06},
        {"sound 0.4 s behind, 0.06 s longer", -0.4, 0.06},
        {"sound with 0.5 s of silence", 0.1, 0, 0.8, 1.3},
    };
    for (const auto& source : sources) {
        for (const Interleaving& c : interleavings) {
            const std::string what = std::string(source.name) + ", " + c.name;
            const Placed placed = PlaceCamera(source.passStarts, c);
            int64_t shortest = INT64_MAX;
            int64_t longest = INT64_MIN;
            for (std::size_t i = 1; i < placed.pictures.size(); ++i) {
                shortest = std::min(shortest, placed.pictures[i] - placed.pictures[i - 1]);
                longest = std::max(longest, placed.pictures[i] - placed.pictures[i - 1]);
            }
            EXPECT_EQ(shortest, kFrame) << what;
            EXPECT_EQ(longest, kFrame) << what;
            EXPECT_LE(placed.soundOverlap, 0) << what;
            for (std::size_t pass = 0; pass < source.passStarts.size(); ++pass)
                EXPECT_EQ(placed.shifts[1][pass], placed.shifts[0][pass])
                    << what << ": pass " << pass;
            // A jump cuts no more sound than overlaps; a silence cuts none.
            EXPECT_LE(int64_t{placed.soundDropped} * 1024 * 90000 / 44100,
                      (c.extra > 0 ? 2 * c.extra * 90000 + 2 * 1024 * 90000 / 44100 : 0))
                << what;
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

namespace {

// A converter's source of 25 pictures and 46.875 AAC frames a second whose clock reads the media's
// time through `clock` (ticks of 90 kHz); the sound comes `soundLag` ticks behind its pictures in
// the file, as a multiplexer sends it.
struct ClockCase {
    const char* name;
    int64_t (*clock)(int64_t media);
    int64_t soundLag;
    bool soundMissing;  // the sound stops from 4 s to 8 s while the pictures run on
};

constexpr int64_t kSecond = 90000;
constexpr int64_t kMedia = 20 * kSecond;
constexpr int64_t kAac48k = 1920;

int64_t Steady(int64_t media)
{
    return media;
}
// 9.8 s ahead at every picture: just short of a jump.
int64_t LeapsAtEveryPicture(int64_t media)
{
    return media + media / kFrame * 882000;
}
// One gap of 5 s at 10 s: a recording that lost what came then, which no frame fills.
int64_t OneGap(int64_t media)
{
    return media < 10 * kSecond ? media : media + 5 * kSecond;
}
// 2 s ahead twice a second.
int64_t LeapsTwiceASecond(int64_t media)
{
    return media + media / (kSecond / 2) * 2 * kSecond;
}

class MediaClockTest : public testing::TestWithParam<ClockCase> {};

// The pictures and sound of a file's time line last as long as the media, whatever its clock
// does, and the sound of an instant stays within a picture of the pictures around it: converted
// (every sound frame kept) and passed on to players (none of it cut) alike.
TEST_P(MediaClockTest, LastsAsTheMediaWithSoundBesideItsPictures)
{
    const ClockCase& c = GetParam();
    for (const auto join :
         {media::StampRuns::Join::PicturesGoOn, media::StampRuns::Join::AfterEither}) {
        SCOPED_TRACE(join == media::StampRuns::Join::PicturesGoOn ? "converted" : "to players");
        media::StampRuns runs(join);
        runs.FromFile();
        std::vector<int64_t> pictures;  // placed, by the media time of each picture
        int64_t last = 0;
        int64_t sound = 0;
        for (int64_t picture = 0; picture < kMedia + c.soundLag; picture += kFrame) {
            if (picture < kMedia) {
                int64_t dts = c.clock(picture);
                int64_t pts = dts;
                runs.Place(media::StampRuns::kVideo, dts, pts, kFrame);
                runs.Present(media::StampRuns::kVideo, pts);
                pictures.push_back(dts);
                last = std::max(last, dts + kFrame);
            }
            for (; sound + c.soundLag <= picture && sound < kMedia; sound += kAac48k) {
                if (c.soundMissing && sound >= 4 * kSecond && sound < 8 * kSecond)
                    continue;
                int64_t dts = c.clock(sound);
                int64_t pts = dts;
                ASSERT_NE(runs.Place(media::StampRuns::kAudio, dts, pts, kAac48k),
                          media::StampRuns::Placement::Dropped)
                    << "sound at media " << sound;
                runs.Present(media::StampRuns::kAudio, pts);
                // Between the pictures before and after it, within a picture.
                const auto before = static_cast<std::size_t>(sound / kFrame);
                const int64_t after =
                    before + 1 < pictures.size() ? pictures[before + 1] : pictures[before] + kFrame;
                ASSERT_GE(dts, pictures[before] - kFrame) << "sound at media " << sound;
                ASSERT_LE(dts, after + kFrame) << "sound at media " << sound;
                last = std::max(last, dts + kAac48k);
            }
        }
        EXPECT_GE(last - pictures.front(), kMedia);
        EXPECT_LE(last - pictures.front(), kMedia + kFrame);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, MediaClockTest,
    testing::Values(ClockCase{"Steady", &Steady, 0, false},
                    ClockCase{"SoundAPictureBehind", &Steady, kFrame, false},
                    ClockCase{"SoundStopsAWhile", &Steady, 0, true},
                    ClockCase{"OneGapOf5Seconds", &OneGap, 0, false},
                    ClockCase{"LeapsAtEveryPicture", &LeapsAtEveryPicture, 0, false},
                    ClockCase{"LeapsAtEveryPictureSoundBehind", &LeapsAtEveryPicture, 3 * kFrame,
                              false},
                    ClockCase{"LeapsTwiceASecond", &LeapsTwiceASecond, kFrame, false}),
    [](const testing::TestParamInfo<ClockCase>& info) { return std::string(info.param.name); });

// 5 s ahead at every picture, 3 s ahead every second: leaps shorter than a jump.
int64_t Leaps5sAtEveryPicture(int64_t media)
{
    return media + media / kFrame * 5 * kSecond;
}
int64_t Leaps3sEverySecond(int64_t media)
{
    return media + media / kSecond * 3 * kSecond;
}

// Pictures without sound passed on to players: read from a file they come at their rate, so a
// clock that leaps by seconds leaves them a picture apart; a live camera's pictures may come
// seconds apart, their stamps believed (its arrival bounds them further on).
TEST(StampRuns, PicturesAloneFromAFileKeepTheirRate)
{
    const struct {
        const char* name;
        int64_t (*clock)(int64_t media);
    } clocks[] = {
        {"steady", &Steady},
        {"5 s ahead at every picture", &Leaps5sAtEveryPicture},
        {"3 s ahead every second", &Leaps3sEverySecond},
        {"9.8 s ahead at every picture", &LeapsAtEveryPicture},
    };
    for (const auto& c : clocks) {
        for (const bool fromFile : {true, false}) {
            media::StampRuns runs;
            if (fromFile)
                runs.FromFile();
            int64_t first = 0;
            int64_t last = 0;
            for (int64_t picture = 0; picture < kMedia; picture += kFrame) {
                int64_t dts = c.clock(picture);
                int64_t pts = dts;
                ASSERT_NE(runs.Place(media::StampRuns::kVideo, dts, pts, 0),
                          media::StampRuns::Placement::Dropped);
                if (picture == 0) {
                    first = dts;
                } else if (fromFile) {
                    ASSERT_EQ(dts - last, kFrame) << c.name << ", picture at " << picture;
                }
                last = dts;
            }
            if (fromFile) {
                EXPECT_EQ(last - first, kMedia - kFrame) << c.name;
            } else {
                EXPECT_EQ(last - first, c.clock(kMedia - kFrame) - c.clock(0))
                    << c.name << ", live";
            }
        }
    }
}

}  // namespace
