// The RTCP sender reports of one publish (RFC 3550 6.4.1): each report ties a track's RTP time to
// the wall clock, so that a player lines its pictures and its sound up by the instants they show
// rather than by when their packets came. The tracks of a publish count one time line from one
// origin (each stamp is the time times the track's rate, modulo 2^32), so every report reads the
// RTP time of one instant of that line: the kinds are taken to share it from the first moment
// their packets name nearly one instant until one of their sources changes. The line is drawn once
// through the publish's first packet, on the steady clock and the system clock read together, and
// then runs with the steady clock: both the RTP time and the wall time of every report of every
// track come from that one anchor and the report's steady instant, so a report built late (the lock
// held, the output pushing back) names the same pairing as one built on time, and packets that
// leave a little early or late must not move it either. It is drawn again through a packet once the
// packets have strayed over a second from it for a second at about one distance (a pause; a sender
// held back that catches up strays ever further and then comes back), or at once for a source that
// started again. Used under its fan-out's lock.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pelliton {

class RtcpSenderClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kVideo = 0;
    static constexpr int kAudio = 1;
    using Wall = std::chrono::system_clock::time_point;

    // One instant on the steady clock, which times the sending, and on the system clock, which
    // names it in reports.
    struct Instant {
        Clock::time_point steady;
        Wall wall;
        static Instant Now();
    };
    // Where the fan-out reads the instant (tests give their own clock).
    using NowFn = std::function<Instant()>;

    RtcpSenderClock();

    // The RTP clock rate of a track kind, as the description names it.
    void SetRate(int kind, uint32_t rate);
    // A packet of the kind went out now: its RTP time and source, and its size.
    void Note(int kind, const uint8_t* packet, std::size_t size, const Instant& now);
    // Whether the kind has sent a packet: a report can tell where it stands.
    bool Knows(int kind) const { return m_tracks[kind].seen; }
    // The compound packet for the kind's players: the sender report for `now`, and the
    // source's name, which both kinds share so that players pair them; empty before the kind's
    // first packet.
    std::vector<uint8_t> Report(int kind, Clock::time_point now) const;
    // The same for the instant that `timestamp` of the kind names on the time line, for a track
    // that starts with the packet of that time: a player takes a report older than its first
    // packet for stale and drops it, and then plays the kinds apart until the next report.
    std::vector<uint8_t> ReportAt(int kind, uint32_t timestamp, Clock::time_point now) const;

    // The RTP time of a track of `toRate` at the instant that `fromTime` of a track of
    // `fromRate` names on a shared time line: of the values the wrap-around leaves possible, the
    // one nearest `near`; none when that lies over a second from `near` (the tracks do not
    // share the time line) or the rates are out of reach.
    static std::optional<uint32_t> SameInstant(uint32_t fromTime, uint32_t fromRate,
                                               uint32_t toRate, uint32_t near);
    // The same, however far from `near` the nearest value lies: for a track whose first packet
    // is read next to the other's, when no clock tells how far apart they went.
    static std::optional<uint32_t> NearestInstant(uint32_t fromTime, uint32_t fromRate,
                                                  uint32_t toRate, uint32_t near);

private:
    // The time line: the RTP time of one kind at one instant.
    struct Line {
        bool drawn = false;
        int kind = kVideo;
        Instant at;
        uint32_t timestamp = 0;
        // Since when the line's kind has sent nothing but packets far from it, at about one
        // distance from it: strayFrom, in its RTP ticks.
        std::optional<Clock::time_point> straySince;
        int32_t strayFrom = 0;
    };
    struct Track {
        bool seen = false;
        uint32_t rate = 90000;
        uint32_t timestamp = 0;  // of the latest packet
        Clock::time_point sent;  // when it went
        uint32_t ssrc = 0;
        uint32_t packets = 0;  // since the source began
        uint32_t octets = 0;   // of payload
    };
    // Where the track's RTP time stands at `now`, on its own latest packet alone.
    static uint32_t Extrapolated(const Track& track, Clock::time_point now);
    // Where the kind stands on the time line at `now`.
    uint32_t TimeAt(int kind, Clock::time_point now) const;
    // The system clock's reading of `now`, as the line's anchor pairs the clocks.
    Wall WallAt(Clock::time_point now) const;
    // The compound packet tying `timestamp` of the kind to `wall`.
    std::vector<uint8_t> Build(int kind, uint32_t timestamp, Wall wall) const;

    Line m_line;
    Track m_tracks[2];
    // The kinds' sources count from one origin: the kind that did not draw the line is reported
    // on it.
    bool m_oneOrigin = false;
    std::string m_name;  // the RTCP CNAME of the publish
};

}  // namespace pelliton
