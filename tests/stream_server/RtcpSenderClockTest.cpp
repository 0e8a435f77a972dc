// The sender reports of a publish: the RTP time each kind stands at on the one time line of the
// publish (whatever the wrap-around did to each kind's stamps), reports that run with the wall
// clock however early or late the packets went, a line drawn again after a pause but not for a
// sender that was held back and caught up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "media/rtp/RtpPacket.h"
#include "proto/RtcpSenderClock.h"

namespace pelliton {
namespace {

using Clock = RtcpSenderClock::Clock;
using std::chrono::milliseconds;

constexpr uint32_t kVideoRate = 90000;
constexpr uint32_t kAudioRate = 8000;

std::vector<uint8_t> Packet(uint32_t timestamp, uint32_t ssrc)
{
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, 96, false, 1, timestamp, ssrc);
    packet.resize(172, 0);
    return packet;
}

uint32_t ReadU32(const std::vector<uint8_t>& bytes, std::size_t at)
{
    return static_cast<uint32_t>(bytes[at] << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 |
                                 bytes[at + 3]);
}

// The instant `sent` on both clocks: the system clock reads 1700000000 s at the steady clock's
// origin.
RtcpSenderClock::Instant At(Clock::time_point sent)
{
    return {sent, RtcpSenderClock::Wall{} + std::chrono::seconds(1700000000) +
                      std::chrono::duration_cast<RtcpSenderClock::Wall::duration>(
                          sent.time_since_epoch())};
}

// The stamp of a kind at `seconds` on a time line from one origin, as the transform writes it.
uint32_t Stamp(double seconds, uint32_t rate)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(std::llround(seconds * kVideoRate)) * rate /
                                 kVideoRate);
}

TEST(RtcpSenderClock, SameInstantReadsTheOtherKindAcrossTheWrapAround)
{
    const struct {
        const char* what;
        double seconds;  // where the instant lies on the time line
        uint32_t fromRate;
        uint32_t toRate;
    } cases[] = {
        {"G.711 to video, near the origin", 5.0, 8000, 90000},
        {"G.711 to video, video wrapped twice", 100000.0, 8000, 90000},
        {"AAC at 44.1 kHz to video, video wrapped", 50000.5, 44100, 90000},
        {"AAC at 48 kHz, both wrapped", 200000.25, 48000, 90000},
        {"video to G.711", 100000.0, 90000, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const uint32_t from = Stamp(c.seconds, c.fromRate);
        const uint32_t to = Stamp(c.seconds, c.toRate);
        // `near` a little off, as the other kind's own latest packet leaves it.
        const auto found =
            RtcpSenderClock::SameInstant(from, c.fromRate, c.toRate, to + c.toRate / 20);
        ASSERT_TRUE(found.has_value());
        EXPECT_LE(std::abs(static_cast<int32_t>(*found - to)),
                  static_cast<int32_t>(c.toRate / 1000));
    }
    // Kinds on time lines of their own (a second and more apart), or rates with too many
    // readings, give none.
    EXPECT_FALSE(RtcpSenderClock::SameInstant(Stamp(5, kAudioRate), kAudioRate, kVideoRate,
                                              Stamp(9, kVideoRate)));
    EXPECT_FALSE(RtcpSenderClock::SameInstant(1000, 999983, kVideoRate, 0));
}

// Five seconds of G.711 packets every 40 ms, each sent up to 30 ms early or late, and pictures
// whose stamps run ahead of their sending by a reordering delay: reports of both kinds read one
// instant, and a report five seconds on has moved exactly five seconds.
TEST(RtcpSenderClock, ReportsReadOneInstantAndRunWithTheWallClock)
{
    RtcpSenderClock clock;
    clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
    const Clock::time_point start{};
    const double origin = 20000.0;  // video stamps have wrapped by then
    const int jitterMs[] = {0, 30, -20, 10, -30, 25};
    auto sendUntil = [&](int fromMs, int toMs) {
        for (int ms = fromMs; ms < toMs; ms += 40) {
            const Clock::time_point sent = start + milliseconds(ms + jitterMs[(ms / 40) % 6]);
            const double at = origin + ms / 1000.0;
            clock.Note(RtcpSenderClock::kAudio, Packet(Stamp(at, kAudioRate), 2).data(), 172,
                       At(sent));
            clock.Note(RtcpSenderClock::kVideo, Packet(Stamp(at + 0.08, kVideoRate), 1).data(), 172,
                       At(start + milliseconds(ms)));
        }
    };
    sendUntil(0, 5000);
    const Clock::time_point now = start + milliseconds(5000);
    const std::vector<uint8_t> audio = clock.Report(RtcpSenderClock::kAudio, now);
    const std::vector<uint8_t> video = clock.Report(RtcpSenderClock::kVideo, now);
    ASSERT_GE(audio.size(), 28u);
    ASSERT_GE(video.size(), 28u);
    // The sender report, then the source description, both naming the kind's source.
    EXPECT_EQ(audio[1], 200);
    EXPECT_EQ(ReadU32(audio, 4), 2u);
    // The wall time of the line's first instant, run on with the steady clock (the first audio
    // packet went out on time).
    EXPECT_EQ(ReadU32(audio, 8), 1700000005u + 2208988800u);
    EXPECT_EQ(ReadU32(audio, 20), 125u);  // packets
    EXPECT_EQ(audio[29], 202);
    EXPECT_EQ(ReadU32(video, 4), 1u);
    // Both kinds' RTP times name the same instant: the CNAMEs match and the times agree.
    EXPECT_EQ(std::vector<uint8_t>(audio.begin() + 36, audio.end()),
              std::vector<uint8_t>(video.begin() + 36, video.end()));
    const uint32_t audioTime = ReadU32(audio, 16);
    const uint32_t videoTime = ReadU32(video, 16);
    const auto sameInstant =
        RtcpSenderClock::SameInstant(audioTime, kAudioRate, kVideoRate, videoTime);
    ASSERT_TRUE(sameInstant.has_value());
    EXPECT_LE(std::abs(static_cast<int32_t>(videoTime - *sameInstant)), 90);  // 1 ms
    // Where the line was drawn is as far off as the first packet was: a few tens of ms.
    EXPECT_LE(std::abs(static_cast<int32_t>(audioTime - Stamp(origin + 5.0, kAudioRate))), 400);

    sendUntil(5000, 10000);
    const std::vector<uint8_t> later =
        clock.Report(RtcpSenderClock::kAudio, now + std::chrono::seconds(5));
    EXPECT_EQ(ReadU32(later, 16) - audioTime, 5u * kAudioRate);

    // A pause: the stamps go on from where they stopped, three seconds behind the line, and once
    // they have stayed that far off for a second the line is drawn again through them.
    const Clock::time_point resumed = now + std::chrono::seconds(8);
    uint32_t last = 0;
    Clock::time_point lastSent;
    for (int ms = 0; ms <= 1200; ms += 40) {
        last = Stamp(origin + 10.0 + ms / 1000.0, kAudioRate);
        lastSent = resumed + milliseconds(ms);
        clock.Note(RtcpSenderClock::kAudio, Packet(last, 2).data(), 172, At(lastSent));
    }
    EXPECT_EQ(ReadU32(clock.Report(RtcpSenderClock::kAudio, lastSent), 16), last);
}

// A sender held back for seconds (a loaded machine) that then sends what waited in a burst:
// while held it sends nothing, or a trickle of packets ever later, and its late packets and then
// its burst stray over a second from the line and from a line drawn through either. Yet at every
// moment both kinds' reports stay on the one line, whichever kind drew it, also for the kind that
// did not draw it going first after the hold, while the other's latest packet is from before it.
// A line drawn again through the late packets and then through the burst told players that the
// stream went seconds back in time, and a kind reported by its own first packet after the hold
// was told the hold's length from the other (a player moved it that far from the other).
TEST(RtcpSenderClock, ASenderHeldBackThatCatchesUpLeavesTheLineWhereItWas)
{
    const struct {
        const char* what;
        int heldMs;    // how long the sender is held back, from 5 s on
        double pace;   // the part of its pace that goes out meanwhile
        double burst;  // how many times its pace the burst after goes
    } cases[] = {
        {"held 1.4 s, then 8 times its pace", 1400, 0, 8},
        {"held 3.5 s, trickling at a quarter of its pace, then 3 times its pace", 3500, 0.25, 3},
        {"held 3 s, then twice its pace", 3000, 0, 2},
        {"held 6 s, trickling at a third of its pace, then 4 times its pace", 6000, 1 / 3.0, 4},
    };
    const uint32_t rates[2] = {kVideoRate, kAudioRate};
    const double origin = 100.0;
    for (const auto& c : cases) {
        // When the packet of the stamp `ms` goes out.
        const auto sentMs = [&c](int ms) {
            const double trickled = 5000 + c.pace * c.heldMs;
            if (ms < 5000)
                return static_cast<double>(ms);
            if (ms < trickled)
                return 5000 + (ms - 5000) / c.pace;
            return std::max<double>(ms, 5000 + c.heldMs + (ms - trickled) / c.burst);
        };
        for (int firstKind : {RtcpSenderClock::kVideo, RtcpSenderClock::kAudio}) {
            SCOPED_TRACE(std::string(c.what) + (firstKind == RtcpSenderClock::kVideo
                                                    ? ", pictures drew the line"
                                                    : ", sound drew the line"));
            RtcpSenderClock clock;
            clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
            const Clock::time_point start{};
            int offLine = 0;
            int firstOffMs = -1;
            for (int ms = 0; ms <= 16000; ms += 40) {
                const double sent = sentMs(ms);
                const Clock::time_point now =
                    start + std::chrono::microseconds(std::llround(sent * 1000));
                // After the first, the kind that did not draw the line goes first: its packet
                // after the hold is reported while the other's latest is from before it.
                for (int kind :
                     {ms == 0 ? firstKind : 1 - firstKind, ms == 0 ? 1 - firstKind : firstKind}) {
                    clock.Note(kind,
                               Packet(Stamp(origin + ms / 1000.0, rates[kind]), 1 + kind).data(),
                               172, At(now));
                    const std::vector<uint8_t> report = clock.Report(kind, now);
                    ASSERT_GE(report.size(), 28u);
                    const uint32_t onLine = Stamp(origin + sent / 1000.0, rates[kind]);
                    if (std::abs(static_cast<int32_t>(ReadU32(report, 16) - onLine)) >
                        static_cast<int32_t>(rates[kind] / 1000))
                        firstOffMs = offLine++ == 0 ? ms : firstOffMs;
                }
            }
            EXPECT_EQ(offLine, 0) << "first off the line at the stamp of " << firstOffMs << " ms";
        }
    }
}

// A source started again (a new SSRC) counts from an origin of its own: the reports of the kind
// that drew the line, and of the other, read the new source's stamps from its first packet on, not
// the old line for the second a pause waits.
TEST(RtcpSenderClock, ARestartedSourceIsReportedOnItsOwnLineAtOnce)
{
    for (int restarted : {RtcpSenderClock::kAudio, RtcpSenderClock::kVideo}) {
        SCOPED_TRACE(restarted == RtcpSenderClock::kAudio ? "sound restarts" : "video restarts");
        RtcpSenderClock clock;
        clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
        const Clock::time_point start{};
        const uint32_t rates[2] = {kVideoRate, kAudioRate};
        // Sound draws the line; both kinds count from 100 s.
        for (int ms = 0; ms < 5000; ms += 40) {
            for (int kind : {RtcpSenderClock::kAudio, RtcpSenderClock::kVideo})
                clock.Note(kind, Packet(Stamp(100.0 + ms / 1000.0, rates[kind]), 1 + kind).data(),
                           172, At(start + milliseconds(ms)));
        }
        // The restarted kind counts from 7000 s, the other goes on.
        for (int ms = 5000; ms <= 5400; ms += 40) {
            const Clock::time_point sent = start + milliseconds(ms);
            const double at = ms / 1000.0;
            const int other = 1 - restarted;
            clock.Note(restarted,
                       Packet(Stamp(7000.0 + at, rates[restarted]), 10 + restarted).data(), 172,
                       At(sent));
            clock.Note(other, Packet(Stamp(100.0 + at, rates[other]), 1 + other).data(), 172,
                       At(sent));
            for (int kind : {restarted, other}) {
                const std::vector<uint8_t> report = clock.Report(kind, sent);
                ASSERT_GE(report.size(), 28u);
                const double origin = kind == restarted ? 7000.0 : 100.0;
                EXPECT_LE(std::abs(static_cast<int32_t>(ReadU32(report, 16) -
                                                        Stamp(origin + at, rates[kind]))),
                          static_cast<int32_t>(rates[kind] / 100))
                    << (kind == RtcpSenderClock::kAudio ? "sound" : "video") << " at " << ms
                    << " ms";
            }
        }
    }
}

// Single packets that leave late (or early) among packets on time are no pause, however many
// there are and however far apart: the line stays where it was.
TEST(RtcpSenderClock, LonePacketsOffTheLineLeaveItWhereItWas)
{
    const struct {
        const char* what;
        int offMs;    // how far the lone packets' stamps stand from their sending
        int everyMs;  // one lone packet this often
    } cases[] = {
        {"1.5 s late, every 1.2 s", -1500, 1200},
        {"3 s late, every 2 s", -3000, 2000},
        {"2 s early, every 1.6 s", 2000, 1600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RtcpSenderClock clock;
        clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
        const Clock::time_point start{};
        const double origin = 100.0;
        for (int ms = 0; ms <= 8000; ms += 40) {
            const bool lone = ms >= 3000 && ms % c.everyMs == 0;
            const double stampMs = lone ? ms + c.offMs : ms;
            clock.Note(RtcpSenderClock::kAudio,
                       Packet(Stamp(origin + stampMs / 1000.0, kAudioRate), 2).data(), 172,
                       At(start + milliseconds(ms)));
        }
        const std::vector<uint8_t> report =
            clock.Report(RtcpSenderClock::kAudio, start + milliseconds(8000));
        ASSERT_GE(report.size(), 28u);
        EXPECT_EQ(ReadU32(report, 16), Stamp(origin + 8.0, kAudioRate));
    }
}

// Sound that falls silent for 10 s while the pictures go on, and resumes with packets that a loaded
// machine sends on time, late or early: whichever kind drew the line, the first report of the
// resumed sound and the pictures' report read one instant of the line, so a player puts the sound
// back beside its pictures rather than where its first packet happened to come.
TEST(RtcpSenderClock, SoundThatResumesAfterASilenceIsReportedOnTheLine)
{
    const struct {
        const char* what;
        int firstKind;  // the kind whose first packet draws the line
        int sentOffMs;  // how much later than its stamp the resumed sound goes
    } cases[] = {
        {"sound drew the line, on time", RtcpSenderClock::kAudio, 0},
        {"sound drew the line, 300 ms late", RtcpSenderClock::kAudio, 300},
        {"sound drew the line, 800 ms early", RtcpSenderClock::kAudio, -800},
        {"pictures drew the line, on time", RtcpSenderClock::kVideo, 0},
        {"pictures drew the line, 300 ms late", RtcpSenderClock::kVideo, 300},
        {"pictures drew the line, 800 ms early", RtcpSenderClock::kVideo, -800},
    };
    const uint32_t rates[2] = {kVideoRate, kAudioRate};
    const double origin = 20000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RtcpSenderClock clock;
        clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
        const Clock::time_point start{};
        const auto send = [&](int kind, int stampMs, int sentMs) {
            clock.Note(kind, Packet(Stamp(origin + stampMs / 1000.0, rates[kind]), 1 + kind).data(),
                       172, At(start + milliseconds(sentMs)));
        };
        for (int ms = 0; ms < 20000; ms += 40) {
            for (int kind : {c.firstKind, 1 - c.firstKind}) {
                const bool silent = kind == RtcpSenderClock::kAudio && ms >= 5000 && ms < 15000;
                if (!silent)
                    send(kind, ms,
                         kind == RtcpSenderClock::kAudio && ms >= 15000 ? ms + c.sentOffMs : ms);
            }
            if (ms != 15000)
                continue;
            // The first sound packet after the silence, and the reports it brings.
            const Clock::time_point now = start + milliseconds(ms + c.sentOffMs);
            for (int kind : {RtcpSenderClock::kAudio, RtcpSenderClock::kVideo}) {
                const std::vector<uint8_t> report = clock.Report(kind, now);
                ASSERT_GE(report.size(), 28u);
                const uint32_t expected = Stamp(origin + (ms + c.sentOffMs) / 1000.0, rates[kind]);
                EXPECT_LE(std::abs(static_cast<int32_t>(ReadU32(report, 16) - expected)),
                          static_cast<int32_t>(rates[kind] / 1000))
                    << (kind == RtcpSenderClock::kAudio ? "sound" : "pictures");
            }
        }
        // And ten seconds on, the line has not moved.
        const std::vector<uint8_t> later =
            clock.Report(RtcpSenderClock::kAudio, start + milliseconds(19960 + c.sentOffMs));
        EXPECT_LE(
            std::abs(static_cast<int32_t>(
                ReadU32(later, 16) - Stamp(origin + (19960 + c.sentOffMs) / 1000.0, kAudioRate))),
            static_cast<int32_t>(kAudioRate / 1000));
    }
}

// A publish that falls behind on a loaded machine: both kinds' packets go out the same time after
// their stamps, hovering about a second behind the line or drifting past it. Whichever kind drew
// the line, the two kinds' reports read one instant at every moment: a kind told apart from the
// other by its own lateness moved a player's sound a second away from its pictures and back.
TEST(RtcpSenderClock, APublishThatFallsBehindKeepsBothKindsOnOneInstant)
{
    const struct {
        const char* what;
        int firstKind;
        int (*lateMs)(int ms);  // how late both kinds go out, by the stamps' time
    } cases[] = {
        {"pictures drew the line, 0.95 s and 1.05 s late by turns", RtcpSenderClock::kVideo,
         [](int ms) { return ms < 3000 ? 0 : (ms / 200 % 2 == 0 ? 950 : 1050); }},
        {"sound drew the line, 0.95 s and 1.05 s late by turns", RtcpSenderClock::kAudio,
         [](int ms) { return ms < 3000 ? 0 : (ms / 200 % 2 == 0 ? 950 : 1050); }},
        {"pictures drew the line, falling 0.1 s behind a second", RtcpSenderClock::kVideo,
         [](int ms) { return ms / 10; }},
    };
    const uint32_t rates[2] = {kVideoRate, kAudioRate};
    const double origin = 100.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RtcpSenderClock clock;
        clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
        const Clock::time_point start{};
        // The moments at which the reports told the kinds apart, and the first.
        int apart = 0;
        int firstApartMs = -1;
        for (int ms = 0; ms < 20000; ms += 40) {
            const Clock::time_point sent = start + milliseconds(ms + c.lateMs(ms));
            for (int kind : {c.firstKind, 1 - c.firstKind})
                clock.Note(kind, Packet(Stamp(origin + ms / 1000.0, rates[kind]), 1 + kind).data(),
                           172, At(sent));
            const uint32_t audio = ReadU32(clock.Report(RtcpSenderClock::kAudio, sent), 16);
            const uint32_t video = ReadU32(clock.Report(RtcpSenderClock::kVideo, sent), 16);
            const std::optional<uint32_t> audioInstant =
                RtcpSenderClock::SameInstant(video, kVideoRate, kAudioRate, audio);
            if (!audioInstant || std::abs(static_cast<int32_t>(audio - *audioInstant)) >
                                     static_cast<int32_t>(kAudioRate / 1000)) {
                firstApartMs = apart++ == 0 ? ms : firstApartMs;
            }
        }
        EXPECT_EQ(apart, 0) << "first at " << firstApartMs << " ms";
    }
}

// Where a report puts the kind's time line against the wall clock: its RTP time (s) minus the
// wall time it names (s from the test clock's origin). A player's times of the kind move by as much
// as this does from one report to the next.
double ReportedOffset(const std::vector<uint8_t>& report, uint32_t rate)
{
    constexpr double kTestEpoch = 2208988800.0 + 1700000000.0;  // NTP seconds at the origin
    const double wall = ReadU32(report, 8) - kTestEpoch + ReadU32(report, 12) / 4294967296.0;
    return static_cast<double>(ReadU32(report, 16)) / rate - wall;
}

// A camera pulled by a loaded machine: until its first sender reports, one kind lies 0.6 s behind
// the other on the publish's time line (its first packets came that much early and placed it by
// their arrival); at the line-up it moves forward to the other kind, leaving a gap. Meanwhile the
// machine takes the packets in bursts: each second a 0.5 s stall, then the pictures that waited,
// then the sound. Whenever a report is built, at any packet and for either kind, it ties the
// kind's stamps to the wall clock as the first report did: a player's times of a kind move only
// with its media, never back, and both kinds read one instant.
TEST(RtcpSenderClock, ACameraTakenInBurstsWhileItsKindsLineUpStaysOnTheLine)
{
    constexpr int kBehindMs = 600;
    constexpr int kStallMs = 500;
    const uint32_t rates[2] = {kVideoRate, kAudioRate};
    const char* names[2] = {"pictures", "sound"};
    const double origin = 100.0;
    for (int firstKind : {RtcpSenderClock::kVideo, RtcpSenderClock::kAudio}) {
        for (int behind : {RtcpSenderClock::kVideo, RtcpSenderClock::kAudio}) {
            for (int lineUpMs : {500, 3000, 6000}) {
                SCOPED_TRACE(std::string(names[firstKind]) + " drew the line, " + names[behind] +
                             " 0.6 s behind until the line-up at " + std::to_string(lineUpMs) +
                             " ms");
                RtcpSenderClock clock;
                clock.SetRate(RtcpSenderClock::kAudio, kAudioRate);
                const Clock::time_point start{};
                std::optional<double> line;
                double worst = 0;
                int worstAtMs = 0;
                const auto send = [&](int kind, int mediaMs, int sentMs) {
                    const int stampMs =
                        kind == behind && mediaMs < lineUpMs ? mediaMs - kBehindMs : mediaMs;
                    const Clock::time_point sent = start + milliseconds(sentMs);
                    clock.Note(
                        kind,
                        Packet(Stamp(origin + stampMs / 1000.0, rates[kind]), 1 + kind).data(), 172,
                        At(sent));
                    for (int reported : {RtcpSenderClock::kVideo, RtcpSenderClock::kAudio}) {
                        if (!clock.Knows(reported))
                            continue;
                        const double offset =
                            ReportedOffset(clock.Report(reported, sent), rates[reported]);
                        line = line.value_or(offset);
                        if (std::fabs(offset - *line) > std::fabs(worst)) {
                            worst = offset - *line;
                            worstAtMs = sentMs;
                        }
                    }
                };
                // What the stall held back, in the order the machine hands it on.
                std::vector<int> held[2];
                for (int ms = 0; ms < 10000; ms += 40) {
                    const bool stalled = ms >= 1000 && ms % 1000 < kStallMs;
                    for (int kind : {firstKind, 1 - firstKind}) {
                        if (stalled)
                            held[kind].push_back(ms);
                        else
                            send(kind, ms, ms);
                    }
                    if (!stalled || ms % 1000 + 40 < kStallMs)
                        continue;
                    for (int kind : {RtcpSenderClock::kVideo, RtcpSenderClock::kAudio}) {
                        for (int mediaMs : held[kind])
                            send(kind, mediaMs, ms + 40);
                        held[kind].clear();
                    }
                }
                EXPECT_LE(std::fabs(worst), 0.001) << worst << " s at " << worstAtMs << " ms";
            }
        }
    }
}

}  // namespace
}  // namespace pelliton
