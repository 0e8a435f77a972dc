// The tracks of an RTP session on one time line: by arrival until both tracks have a sender
// report, then by the reports' wall clock, at once at the first reports and in small steps after,
// the track ahead moving later, never a frame before the end of the one before, pictures sent out
// of their order (B pictures) shown in it still; reports whose clock lies (a track a thousand
// seconds off, a random wall clock, a clock that gains) never move a track beyond the bound from
// its arrival.
//
// A live camera's clock is believed only as far as its frames' arrival bears it out: whether the
// clock tells the truth, crawls 40 times slow, races ten times fast, stands still or leaps an hour
// either way, its pictures and sound are placed at the pace they arrive (1.00x), in the order
// they are shown, in step with each other, HLS cuts segments as long as the media they hold, and
// no frame lies further than the bound from its arrival. A recording fed faster than real time
// keeps its stamps, lying clock and all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ArrivalBound.h"
#include "RtpTimeLine.h"
#include "media/rtp/ReportedLineUp.h"

using morvex::kArrivalBound;
using morvex::RtpTimeLine;

namespace {

constexpr uint32_t kSoundRate = 16000;
constexpr int64_t kPicture = 3600;  // 90 kHz, 25 a second
constexpr int64_t kSoundFrame = 1024;
constexpr int64_t kSoundTicks = kSoundFrame * 90000 / kSoundRate;
// The tracks' random RTP origins.
constexpr int64_t kVideoOrigin = 3001594030;
constexpr int64_t kAudioOrigin = 1185488851;
// The sender's wall clock at the session's start, NTP.
constexpr uint64_t kNtpStart = uint64_t{3900000000} << 32;

uint64_t Ntp(double seconds)
{
    return kNtpStart + static_cast<uint64_t>(seconds * 4294967296.0);
}

// The picture sent `i`-th: with B pictures, each P picture goes ahead of the two shown before it.
int64_t PictureNumber(int i, bool bPictures)
{
    if (!bPictures || i == 0)
        return i;
    const int inGroup = (i - 1) % 3;
    const int groupStart = 1 + (i - 1) / 3 * 3;
    return inGroup == 0 ? groupStart + 2 : groupStart + inGroup - 1;
}

// How a camera's reports state its wall clock: the truth, or a lie of one kind.
enum class Clock { True, VideoAhead1000s, SoundAhead1000s, Random, VideoGains1sAReport };

// The wall clock a report of `track` states at `seconds` into the session, the `number`-th report.
uint64_t Reported(Clock clock, RtpTimeLine::Track track, double seconds, int number,
                  std::mt19937_64& random)
{
    const bool video = track == RtpTimeLine::kVideo;
    switch (clock) {
        case Clock::True:
            break;
        case Clock::VideoAhead1000s:
            return Ntp(seconds + (video ? 1000 : 0));
        case Clock::SoundAhead1000s:
            return Ntp(seconds + (video ? 0 : 1000));
        case Clock::Random:
            return random();
        case Clock::VideoGains1sAReport:
            return Ntp(seconds + (video ? number : 0));
    }
    return Ntp(seconds);
}

struct Placed {
    double apartAtEnd = 0;  // sound minus pictures of the same instant, s
    // The most sound and pictures of one instant lay apart once the first reports were in, s.
    double apartOnceReported = 0;
    int64_t furthestFromArrival = 0;  // the most a frame lay from where its arrival put it, 90 kHz
    // How the steps from frame to frame, in the order shown, differ from the frames' lengths:
    // over the whole play, and between frames placed once the first reports were in.
    int64_t shortestStretch = INT64_MAX;
    int64_t longestStretch = INT64_MIN;
    int64_t longestStretchOnceReported = INT64_MIN;
    void Step(int64_t stretch, bool reported)
    {
        shortestStretch = std::min(shortestStretch, stretch);
        longestStretch = std::max(longestStretch, stretch);
        if (reported)
            longestStretchOnceReported = std::max(longestStretchOnceReported, stretch);
    }
};

// A camera whose sound and pictures start together and whose first packets reach us `soundLate`
// (s) apart; the reports come after `reportAfter` pictures and each second after, stating `clock`.
Placed PlaceSession(double soundLate, int reportAfter, bool bPictures, int pictures,
                    Clock clock = Clock::True)
{
    std::mt19937_64 random(7);
    RtpTimeLine line;
    line.Begin(RtpTimeLine::kVideo, kVideoOrigin, 90000, 0);
    line.Begin(RtpTimeLine::kAudio, kAudioOrigin, kSoundRate,
               static_cast<int64_t>(soundLate * 1e6));
    Placed placed;
    std::vector<int64_t> shown(pictures);
    std::vector<int64_t> sound;
    // Frames from this instant on were placed after the first reports (a P picture goes ahead of
    // the two shown before it).
    const int64_t reported = (reportAfter + 2) * kPicture;
    for (int i = 0; i < pictures; ++i) {
        if (i >= reportAfter && (i - reportAfter) % 25 == 0) {
            const int number = (i - reportAfter) / 25;
            for (const auto track : {RtpTimeLine::kVideo, RtpTimeLine::kAudio}) {
                const int64_t rtp = track == RtpTimeLine::kVideo ? kVideoOrigin + i * kPicture
                                                                 : kAudioOrigin + i * 640;
                line.Report(track, rtp, Reported(clock, track, i * 0.04, number, random));
            }
        }
        const int64_t number = PictureNumber(i, bPictures);
        const int64_t picture =
            line.Place(RtpTimeLine::kVideo, kVideoOrigin + number * kPicture, i * 40000);
        if (number < pictures)
            shown[number] = picture;
        placed.furthestFromArrival =
            std::max(placed.furthestFromArrival, std::abs(picture - number * kPicture));
        for (auto k = static_cast<int64_t>(sound.size()); k * kSoundTicks <= i * kPicture; ++k) {
            const auto arrival = static_cast<int64_t>(soundLate * 90000) + k * kSoundTicks;
            sound.push_back(
                line.Place(RtpTimeLine::kAudio, kAudioOrigin + k * kSoundFrame, arrival * 100 / 9));
            placed.furthestFromArrival =
                std::max(placed.furthestFromArrival, std::abs(sound.back() - arrival));
            if (k > 0)
                placed.Step(sound[k] - sound[k - 1] - kSoundTicks,
                            (k - 1) * kSoundTicks >= reported);
        }
    }
    // Groups of pictures sent whole; every eighth picture shares its instant with a sound frame.
    const int whole = pictures - 3;
    for (int n = 1; n < whole; ++n)
        placed.Step(shown[n] - shown[n - 1] - kPicture, (n - 1) * kPicture >= reported);
    for (int n = 0; n < whole; n += 8) {
        const double apart = static_cast<double>(sound[n * 5 / 8] - shown[n]) / 90000;
        if (n * kPicture >= reported)
            placed.apartOnceReported = std::max(placed.apartOnceReported, std::fabs(apart));
        placed.apartAtEnd = apart;
    }
    return placed;
}

// Until the reports come the tracks lie where their first packets' arrival put them; the first
// reports put them in step at once, opening one gap no longer than the arrival's error in the
// track that was ahead, and no frame lands before the end of the one before.
TEST(RtpTimeLineTest, FirstReportsLineTheTracksUpAtOnce)
{
    const struct {
        const char* name;
        double soundLate;  // how much later the sound's first packet came, s
        int reportAfter;   // pictures before the reports
        bool bPictures;
        double apartAtEnd;
    } cases[] = {
        {"no reports: by arrival", 0.08, 1000, false, 0.08},
        {"reports before any picture", 0.08, 0, false, 0},
        {"sound's packets 80 ms late (RTSP), reports after 2 s", 0.08, 50, false, 0},
        {"sound's packets 98 ms early (RTMP), reports after 4 s", -0.098, 100, false, 0},
        {"B pictures, sound's packets 80 ms late, reports after 2 s", 0.08, 49, true, 0},
        {"loaded receiver: sound's first packet 0.43 s early, reports after 3 s", -0.43, 75, false,
         0},
        {"loaded receiver, B pictures: sound's first packet 0.43 s late, reports after 3 s", 0.43,
         75, true, 0},
    };
    for (const auto& c : cases) {
        const Placed placed = PlaceSession(c.soundLate, c.reportAfter, c.bPictures, 250);
        EXPECT_NEAR(placed.apartAtEnd, c.apartAtEnd, 0.001) << c.name;
        EXPECT_LE(placed.apartOnceReported, 0.001) << c.name;
        EXPECT_GE(placed.shortestStretch, 0) << c.name;
        EXPECT_LE(placed.longestStretch,
                  std::llround(std::fabs(c.soundLate) * 90000) + RtpTimeLine::kStep)
            << c.name;
        EXPECT_LE(placed.longestStretchOnceReported, RtpTimeLine::kStep) << c.name;
    }
}

// A camera whose reports contradict the arrival of its packets beyond the bound keeps its tracks
// where their arrival put them (sound 80 ms late here); one whose clock gains a second a report
// moves them no further than the bound, however long it plays.
TEST(RtpTimeLineTest, LyingReportsMoveNoTrackBeyondTheBound)
{
    constexpr double kBound = static_cast<double>(media::ReportedLineUp::kBound) / 90000;
    const struct {
        const char* name;
        Clock clock;
        double apartAtEnd;
        double tolerance;
    } cases[] = {
        {"video's reports 1000 s ahead", Clock::VideoAhead1000s, 0.08, 0.001},
        {"sound's reports 1000 s ahead", Clock::SoundAhead1000s, 0.08, 0.001},
        {"a random wall clock in each report", Clock::Random, 0.08, 0.001},
        {"video's clock gains 1 s a report", Clock::VideoGains1sAReport, 0, kBound},
    };
    for (const auto& c : cases) {
        // 60 s, reports from the second second on.
        const Placed placed = PlaceSession(0.08, 50, false, 1500, c.clock);
        EXPECT_NEAR(placed.apartAtEnd, c.apartAtEnd, c.tolerance) << c.name;
        EXPECT_LE(placed.furthestFromArrival, media::ReportedLineUp::kBound) << c.name;
        EXPECT_GE(placed.shortestStretch, 0) << c.name;
        EXPECT_LE(placed.longestStretchOnceReported, RtpTimeLine::kStep) << c.name;
    }
}

constexpr int64_t kPictureUs = 40000;
constexpr int kPictures = 1500;  // 60 s
constexpr int64_t kSecond = 90000;
constexpr int64_t kHour = 3600 * kSecond;
// From here on (10 s) a lying clock has been caught: the pace is the arrival's.
constexpr int kSettled = 250;
// A key picture every second; HLS closes a segment at the first key picture 2 s after its start.
constexpr int kKeyEvery = 25;
constexpr int64_t kTargetDuration = 2 * kSecond;

enum class CameraClock { True, Crawls40xSlow, Races10xFast, Freezes, LeapsAnHour, LeapsBackAnHour };

// The stamp, 90 kHz from the track's origin, that `clock` gives the frame captured `ticks` (90 kHz)
// into the session.
int64_t Stamped(CameraClock clock, int64_t ticks)
{
    switch (clock) {
        case CameraClock::True:
            break;
        case CameraClock::Crawls40xSlow:
            return ticks / 40;
        case CameraClock::Races10xFast:
            return ticks * 10;
        case CameraClock::Freezes:
            return 0;
        case CameraClock::LeapsAnHour:  // every 5 s
            return ticks + ticks / (5 * kSecond) * kHour;
        case CameraClock::LeapsBackAnHour:
            return ticks - ticks / (5 * kSecond) * kHour;
    }
    return ticks;
}

struct Session {
    std::vector<int64_t> pictures;  // where each picture went, by the number it is shown as
    std::vector<int64_t> sound;     // where each 40 ms sound frame went
    // Each picture's number and place, in the order sent.
    std::vector<std::pair<int, int64_t>> sent;
};

// When a frame sent `sentUs` into the session arrives, in the order of sending.
using Network = std::function<int64_t(int64_t sentUs)>;

int64_t InPace(int64_t sentUs)
{
    return sentUs;
}

// A camera whose pictures and sound (one 40 ms frame a picture) arrive as `network` brings them,
// each track in the order sent; a live camera sends at its pace (a P picture once it is taken,
// the B pictures shown before it after it), a recording is fed 1000 times faster.
Session Place(CameraClock clock, bool bPictures, bool live, const Network& network = InPace)
{
    RtpTimeLine line(live);
    const int64_t sentEvery = live ? kPictureUs : kPictureUs / 1000;
    const int reorder = bPictures ? 2 : 0;
    line.Begin(RtpTimeLine::kVideo, kVideoOrigin, 90000, 0);
    line.Begin(RtpTimeLine::kAudio, kAudioOrigin, kSoundRate, 0);
    Session session;
    session.pictures.resize(kPictures + 2);
    int64_t pictureArrived = 0;
    int64_t soundArrived = 0;
    for (int i = 0; i < kPictures; ++i) {
        const int number = PictureNumber(i, bPictures);
        pictureArrived = std::max(pictureArrived, network((i + reorder) * sentEvery));
        session.pictures[number] = line.Place(
            RtpTimeLine::kVideo, kVideoOrigin + Stamped(clock, number * kPicture), pictureArrived);
        session.sent.emplace_back(number, session.pictures[number]);
        const int64_t soundRtp = Stamped(clock, i * kPicture) * kSoundRate / 90000;
        soundArrived = std::max(soundArrived, network(i * sentEvery));
        session.sound.push_back(
            line.Place(RtpTimeLine::kAudio, kAudioOrigin + soundRtp, soundArrived));
    }
    return session;
}

struct Segment {
    int first;       // the number of its first picture
    int64_t length;  // by the pictures' places
    int64_t held;    // how long its pictures last at 25 a second
};

// The segments HLS cuts at key pictures, by the pictures' places; the last, unfinished one is
// left out.
std::vector<Segment> Segments(const std::vector<int64_t>& pictures)
{
    std::vector<Segment> segments;
    int first = 0;
    for (int n = kKeyEvery; n < static_cast<int>(pictures.size()); n += kKeyEvery) {
        if (pictures[n] - pictures[first] < kTargetDuration)
            continue;
        segments.push_back({first, pictures[n] - pictures[first], (n - first) * kPicture});
        first = n;
    }
    return segments;
}

struct Row {
    const char* name;
    CameraClock clock;
    bool bPictures;
};

std::string Name(const Row& row)
{
    return std::string(row.name) + (row.bPictures ? ", B pictures" : "");
}

TEST(RtpTimeLineTest, LiveCameraIsPlacedAtThePaceItsFramesArrive)
{
    // A frozen clock or one that leaps back gives the pictures shown before a P picture no place
    // of their own: those rows send none.
    const Row rows[] = {
        {"true clock", CameraClock::True, false},
        {"true clock", CameraClock::True, true},
        {"clock 40x slow", CameraClock::Crawls40xSlow, false},
        {"clock 40x slow", CameraClock::Crawls40xSlow, true},
        {"clock 10x fast", CameraClock::Races10xFast, false},
        {"clock 10x fast", CameraClock::Races10xFast, true},
        {"frozen clock", CameraClock::Freezes, false},
        {"clock leaps +1 h every 5 s", CameraClock::LeapsAnHour, false},
        {"clock leaps +1 h every 5 s", CameraClock::LeapsAnHour, true},
        {"clock leaps -1 h every 5 s", CameraClock::LeapsBackAnHour, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Name(row));
        const Session session = Place(row.clock, row.bPictures, true);
        const std::vector<int64_t>& pictures = session.pictures;
        // The last whole group of pictures (a P picture goes ahead of the two before it).
        const int shown = kPictures - 3;
        int64_t furthest = 0;
        int64_t shortestStep = INT64_MAX;
        int64_t longestStep = INT64_MIN;
        for (int n = 0; n < shown; ++n) {
            furthest = std::max(furthest, std::abs(pictures[n] - n * kPicture));
            furthest = std::max(furthest, std::abs(session.sound[n] - n * kPicture));
            if (n > kSettled) {
                shortestStep = std::min(shortestStep, pictures[n] - pictures[n - 1]);
                longestStep = std::max(longestStep, pictures[n] - pictures[n - 1]);
            }
        }
        // A picture sent after the one shown after it lies up to two pictures from its arrival.
        EXPECT_LE(furthest, kArrivalBound + 2 * kPicture);
        // Shown in order, at the arrival's pace: a leap squeezes two pictures into one step.
        EXPECT_GE(shortestStep, 0);
        EXPECT_LE(longestStep, 3 * kPicture);
        const double pace = static_cast<double>(pictures[shown - 1] - pictures[kSettled]) /
                            static_cast<double>((shown - 1 - kSettled) * kPicture);
        EXPECT_NEAR(pace, 1.0, 0.01);
        // Sound and pictures of one instant together.
        EXPECT_LE(std::abs(session.sound[shown - 1] - pictures[shown - 1]), kPicture);
        // Segments from the start on, none longer than its pictures last plus the bound (the
        // first of a fast clock claims up to that), and once the clock is caught each as long as
        // the pictures it holds.
        const std::vector<Segment> segments = Segments(pictures);
        // The stamps do not tell where among the pictures sent together a leap fell: the B
        // pictures before the P picture after one may lie up to two pictures off.
        const int64_t tolerance =
            row.bPictures && row.clock == CameraClock::LeapsAnHour ? 2 * kPicture : kPicture;
        EXPECT_GE(segments.size(), 25u);
        for (const Segment& segment : segments) {
            EXPECT_LE(segment.length, segment.held + kArrivalBound) << "from " << segment.first;
            if (segment.first >= kSettled) {
                EXPECT_NEAR(segment.length, segment.held, tolerance) << "from " << segment.first;
            }
        }
    }
}

// The network to a live camera stalls 12 s in and then delivers what it held, at once or at twice
// its pace, or jitters throughout; the camera's clock tells the truth or misbehaves as above.
// Whatever the network and the clock do, every picture is shown in order, the pictures sent ahead
// of the ones shown before them are never placed back, each picture shown before one sent ahead of
// it lies within its own B-picture delay of it (not seconds), the sound stays with the pictures
// of its time, and once the stall is over the pace is 1.00x. A truthful camera keeps its own
// timing through the stall: no picture is moved and none bunched on another.
TEST(RtpTimeLineTest, LiveCameraWhoseNetworkStallsKeepsEveryPictureInOrderAndInStep)
{
    constexpr int64_t kStallAtUs = 12'000'000;
    const auto stall = [](int64_t seconds, int64_t catchUpPace) -> Network {
        return [=](int64_t sentUs) {
            if (sentUs < kStallAtUs)
                return sentUs;
            // What was held comes `catchUpPace` times as fast as it was sent (0: at once).
            const int64_t resumed = kStallAtUs + seconds * 1'000'000;
            const int64_t caughtUp =
                catchUpPace == 0 ? resumed : resumed + (sentUs - kStallAtUs) / catchUpPace;
            return std::max(sentUs, caughtUp);
        };
    };
    // Each frame's delay wanders between 0 and 250 ms and back every 3 s, alike for the frames
    // sent together.
    const auto jitter = [] {
        return Network([](int64_t sentUs) {
            const double phase = 2 * M_PI * static_cast<double>(sentUs) / 3e6;
            return sentUs + std::llround(125'000 * (1 + std::sin(phase)));
        });
    };
    const struct {
        const char* name;
        std::function<Network()> network;
    } networks[] = {
        {"stall 2 s, then a burst", [&] { return stall(2, 0); }},
        {"stall 4 s, then a burst", [&] { return stall(4, 0); }},
        {"stall 10 s, then a burst", [&] { return stall(10, 0); }},
        {"stall 4 s, then twice the pace", [&] { return stall(4, 2); }},
        {"stall 10 s, then twice the pace", [&] { return stall(10, 2); }},
        {"jitter up to 250 ms", jitter},
    };
    // A clock that misbehaves with B pictures is left out: a stall in a clock the bound holds
    // scales the pictures shown before a P picture by that one step.
    const Row clocks[] = {
        {"true clock", CameraClock::True, false},
        {"true clock", CameraClock::True, true},
        {"clock 40x slow", CameraClock::Crawls40xSlow, false},
        {"clock 10x fast", CameraClock::Races10xFast, false},
        {"frozen clock", CameraClock::Freezes, false},
        {"clock leaps +1 h every 5 s", CameraClock::LeapsAnHour, false},
        {"clock leaps -1 h every 5 s", CameraClock::LeapsBackAnHour, false},
    };
    // From here on (40 s) the longest stall has been caught up with twice over.
    constexpr int kOver = 1000;
    const int shown = kPictures - 3;
    for (const auto& network : networks) {
        for (const Row& row : clocks) {
            SCOPED_TRACE(std::string(network.name) + ", " + Name(row));
            const Session session = Place(row.clock, row.bPictures, true, network.network());
            const std::vector<int64_t>& pictures = session.pictures;
            int64_t back = 0;   // the most a picture was shown before the one before it
            int64_t apart = 0;  // the most sound lay from the picture of its time
            int64_t shortest = INT64_MAX;
            int64_t longest = INT64_MIN;
            for (int n = kSettled; n < shown; ++n) {
                back = std::max(back, pictures[n - 1] - pictures[n]);
                shortest = std::min(shortest, pictures[n] - pictures[n - 1]);
                longest = std::max(longest, pictures[n] - pictures[n - 1]);
                apart = std::max(apart, std::abs(session.sound[n] - pictures[n]));
            }
            EXPECT_EQ(back, 0) << "a picture shown " << back / 90 << " ms before the one before";
            // Sent ahead: the pictures no picture sent before is shown after. Each lies no earlier
            // than the one sent ahead before it, and each picture shown before it within its
            // delay of it: two pictures, a picture more where a leap fell among them.
            int64_t sentBack = 0;
            int64_t delay = 0;
            int highest = -1;
            int64_t ahead = 0;
            for (const auto& [number, place] : session.sent) {
                if (number > highest) {
                    if (number > kSettled && highest >= 0)
                        sentBack = std::max(sentBack, ahead - place);
                    highest = number;
                    ahead = place;
                } else if (number > kSettled) {
                    delay = std::max(delay, ahead - place);
                }
            }
            EXPECT_EQ(sentBack, 0) << "a picture sent ahead placed " << sentBack / 90
                                   << " ms before the one sent ahead before it";
            EXPECT_LE(delay, 3 * kPicture)
                << "a picture shown " << delay / 90 << " ms before the one sent ahead of it";
            EXPECT_LE(apart, kPicture) << "sound " << apart / 90 << " ms from its pictures";
            const double pace = static_cast<double>(pictures[shown - 1] - pictures[kOver]) /
                                static_cast<double>((shown - 1 - kOver) * kPicture);
            EXPECT_NEAR(pace, 1.0, 0.01);
            if (row.clock == CameraClock::True) {
                EXPECT_EQ(shortest, kPicture);
                EXPECT_EQ(longest, kPicture);
            }
        }
    }
}

TEST(RtpTimeLineTest, RecordingFedFastKeepsItsStamps)
{
    const Row rows[] = {
        {"true clock", CameraClock::True, true},
        {"clock 10x fast", CameraClock::Races10xFast, false},
        {"clock 40x slow", CameraClock::Crawls40xSlow, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(Name(row));
        const Session session = Place(row.clock, row.bPictures, false);
        for (int n = 0; n < kPictures - 3; ++n)
            ASSERT_EQ(session.pictures[n] - session.pictures[0],
                      Stamped(row.clock, n * kPicture) - Stamped(row.clock, 0))
                << "picture " << n;
    }
}

}  // namespace
