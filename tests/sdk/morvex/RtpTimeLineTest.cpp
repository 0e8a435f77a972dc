// The tracks of an RTP session on one time line: by arrival until both tracks have a sender
// report, then by the reports' wall clock, the track ahead moving later in small steps once its
// frames went out, never a frame before the end of the one before, pictures sent out of their
// order (B pictures) shown in it still; reports whose clock lies (a track a thousand seconds
// off, a random wall clock, a clock that gains) never move a track beyond the bound from its
// arrival.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "RtpTimeLine.h"
#include "media/rtp/ReportedLineUp.h"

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
    double apartAtEnd = 0;            // sound minus pictures of the same instant, s
    int64_t furthestFromArrival = 0;  // the most a frame lay from where its arrival put it, 90 kHz
    // How the steps from frame to frame, in the order shown, differ from the frames' lengths.
    int64_t shortestStretch = INT64_MAX;
    int64_t longestStretch = INT64_MIN;
    void Step(int64_t stretch)
    {
        shortestStretch = std::min(shortestStretch, stretch);
        longestStretch = std::max(longestStretch, stretch);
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
    std::vector<int64_t> shown;
    int64_t lastSound = 0;
    int64_t soundFrames = 0;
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
        const int64_t picture = line.Place(RtpTimeLine::kVideo, kVideoOrigin + number * kPicture);
        shown.push_back(picture);
        placed.furthestFromArrival =
            std::max(placed.furthestFromArrival, std::abs(picture - number * kPicture));
        for (; soundFrames * kSoundTicks <= i * kPicture; ++soundFrames) {
            const int64_t sound =
                line.Place(RtpTimeLine::kAudio, kAudioOrigin + soundFrames * kSoundFrame);
            const auto arrival =
                static_cast<int64_t>(soundLate * 90000) + soundFrames * kSoundTicks;
            placed.furthestFromArrival =
                std::max(placed.furthestFromArrival, std::abs(sound - arrival));
            if (soundFrames > 0)
                placed.Step(sound - lastSound - kSoundTicks);
            lastSound = sound;
        }
    }
    // The last picture in the order shown is the last sent of a whole group.
    std::sort(shown.begin(), shown.end());
    for (std::size_t i = 1; i < shown.size(); ++i)
        placed.Step(shown[i] - shown[i - 1] - kPicture);
    const int64_t lastNumber = static_cast<int64_t>(shown.size()) - 1;
    const int64_t soundOfLastPicture =
        line.Place(RtpTimeLine::kAudio, kAudioOrigin + lastNumber * 640);
    placed.apartAtEnd = static_cast<double>(soundOfLastPicture - shown.back()) / 90000;
    return placed;
}

TEST(RtpTimeLineTest, ReportsLineTheTracksUpWithoutAJump)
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
    };
    for (const auto& c : cases) {
        const Placed placed = PlaceSession(c.soundLate, c.reportAfter, c.bPictures, 250);
        EXPECT_NEAR(placed.apartAtEnd, c.apartAtEnd, 0.001) << c.name;
        EXPECT_GE(placed.shortestStretch, 0) << c.name;
        EXPECT_LE(placed.longestStretch, RtpTimeLine::kStep) << c.name;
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
        EXPECT_LE(placed.longestStretch, RtpTimeLine::kStep) << c.name;
    }
}

}  // namespace
