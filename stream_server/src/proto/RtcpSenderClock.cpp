#include "proto/RtcpSenderClock.h"

#include <cstdlib>
#include <numeric>
#include <random>

namespace pelliton {

namespace {
constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kSourceDescription = 202;
constexpr uint8_t kCname = 1;
constexpr std::size_t kRtpHeader = 12;
// Seconds from the NTP era (1900) to the Unix one (1970).
constexpr uint64_t kNtpUnixOffset = 2208988800u;
// The wrap-around leaves fromRate / gcd(fromRate, toRate) possible times: a handful for the
// usual rates. Rates past 2^20 per second would overflow the arithmetic below.
constexpr uint64_t kMostCandidates = 1024;
constexpr uint32_t kHighestRate = 1u << 20;
// Packets this far from the time line, in seconds, for as long, draw it again, once they stay
// within kSettledStrayMs of one distance from it all that time.
constexpr int64_t kStraySeconds = 1;
constexpr int64_t kSettledStrayMs = 500;

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t ReadU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

std::string RandomName()
{
    std::random_device device;
    static const char kHex[] = "0123456789abcdef";
    std::string name = "pelliton-";
    for (int i = 0; i < 16; ++i)
        name += kHex[device() & 0x0F];
    return name;
}
}  // namespace

RtcpSenderClock::Instant RtcpSenderClock::Instant::Now()
{
    return {Clock::now(), std::chrono::system_clock::now()};
}

RtcpSenderClock::RtcpSenderClock() : m_name(RandomName()) {}

void RtcpSenderClock::SetRate(int kind, uint32_t rate)
{
    if (rate != 0)
        m_tracks[kind].rate = rate;
}

void RtcpSenderClock::Note(int kind, const uint8_t* packet, std::size_t size, const Instant& now)
{
    if (size < kRtpHeader)
        return;
    Track& track = m_tracks[kind];
    const uint32_t ssrc = ReadU32(packet + 8);
    // A new source (the host started its stream again) counts from nothing, on a line of its own.
    if (!track.seen || ssrc != track.ssrc) {
        track.packets = 0;
        track.octets = 0;
        m_oneOrigin = false;
        if (kind == m_line.kind)
            m_line.drawn = false;
    }
    track.seen = true;
    track.ssrc = ssrc;
    track.timestamp = ReadU32(packet + 4);
    track.sent = now.steady;
    ++track.packets;
    track.octets += static_cast<uint32_t>(size - kRtpHeader);
    // The kinds share one origin once their packets name nearly one instant, and go on sharing it
    // until a source changes: how far apart a moment's packets lie says nothing more. A loaded
    // machine takes a camera's packets in bursts, the pictures that waited ahead of the sound,
    // and until the camera's first reports line its kinds up they may lie most of a second
    // apart: a kind read off the line at such a moment would move its player's times by as much
    // and back at the next report.
    const Track& other = m_tracks[kVideo + kAudio - kind];
    if (!m_oneOrigin && other.seen)
        m_oneOrigin =
            SameInstant(Extrapolated(other, now.steady), other.rate, track.rate, track.timestamp)
                .has_value();
    if (m_line.drawn && kind == m_line.kind) {
        const auto stray = static_cast<int32_t>(track.timestamp - TimeAt(kind, now.steady));
        // Only packets that keep their distance from the line are a pause: a sender held back
        // for seconds sends what waited late, ever later, and then in a burst that comes back to
        // the line, and a line drawn through its late packets and again through the burst would
        // tell players that the stream went back in time. A pause stays off the line, at one
        // distance from it.
        const bool settled =
            m_line.straySince && std::llabs(static_cast<int64_t>(stray) - m_line.strayFrom) <=
                                     kSettledStrayMs * static_cast<int64_t>(track.rate) / 1000;
        if (std::llabs(stray) <= kStraySeconds * track.rate) {
            m_line.straySince.reset();
        } else if (!settled) {
            m_line.straySince = now.steady;
            m_line.strayFrom = stray;
        } else if (now.steady - *m_line.straySince >= std::chrono::seconds(kStraySeconds)) {
            m_line.drawn = false;
        }
    }
    if (!m_line.drawn)
        m_line = {true, kind, now, track.timestamp, std::nullopt, 0};
}

uint32_t RtcpSenderClock::Extrapolated(const Track& track, Clock::time_point now)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(now - track.sent);
    return track.timestamp +
           static_cast<uint32_t>(static_cast<int64_t>(elapsed.count()) * track.rate / 1000000);
}

uint32_t RtcpSenderClock::TimeAt(int kind, Clock::time_point now) const
{
    const Track& drawnBy = m_tracks[m_line.kind];
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(now - m_line.at.steady);
    const uint32_t onLine =
        m_line.timestamp +
        static_cast<uint32_t>(static_cast<int64_t>(elapsed.count()) * drawnBy.rate / 1000000);
    if (kind == m_line.kind)
        return onLine;
    const Track& own = m_tracks[kind];
    const uint32_t alone = Extrapolated(own, now);
    // Whether the kinds share the line is their sources' lasting fact, not a moment's: told by
    // how far a publish that falls a second behind (a loaded machine) lags the line, or by how
    // far its bursts put one kind's latest packet from the other's, the reports would move this
    // kind from the other and back as the lateness wavers; the line's own rule for a pause moves
    // both alike. A source that counts from an origin of its own stands on its own.
    if (!m_oneOrigin)
        return alone;
    return NearestInstant(onLine, drawnBy.rate, own.rate, alone).value_or(alone);
}

std::optional<uint32_t> RtcpSenderClock::SameInstant(uint32_t fromTime, uint32_t fromRate,
                                                     uint32_t toRate, uint32_t near)
{
    const std::optional<uint32_t> nearest = NearestInstant(fromTime, fromRate, toRate, near);
    if (!nearest ||
        std::llabs(static_cast<int32_t>(*nearest - near)) > static_cast<int64_t>(toRate))
        return std::nullopt;
    return nearest;
}

std::optional<uint32_t> RtcpSenderClock::NearestInstant(uint32_t fromTime, uint32_t fromRate,
                                                        uint32_t toRate, uint32_t near)
{
    if (fromRate == 0 || toRate == 0 || fromRate > kHighestRate || toRate > kHighestRate)
        return std::nullopt;
    const uint64_t candidates = fromRate / std::gcd(fromRate, toRate);
    if (candidates > kMostCandidates)
        return std::nullopt;
    // fromTime + j * 2^32 is the instant's full count on the first track for some j.
    std::optional<uint32_t> best;
    int64_t bestDistance = 0;
    for (uint64_t j = 0; j < candidates; ++j) {
        const uint64_t count = (j << 32) + fromTime;
        const auto candidate = static_cast<uint32_t>(count * toRate / fromRate);
        const int64_t distance = std::llabs(static_cast<int32_t>(candidate - near));
        if (!best || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

RtcpSenderClock::Wall RtcpSenderClock::WallAt(Clock::time_point now) const
{
    return m_line.at.wall + std::chrono::duration_cast<Wall::duration>(now - m_line.at.steady);
}

std::vector<uint8_t> RtcpSenderClock::Report(int kind, Clock::time_point now) const
{
    if (!m_tracks[kind].seen)
        return {};
    return Build(kind, TimeAt(kind, now), WallAt(now));
}

std::vector<uint8_t> RtcpSenderClock::ReportAt(int kind, uint32_t timestamp,
                                               Clock::time_point now) const
{
    const Track& track = m_tracks[kind];
    if (!track.seen)
        return {};
    // The packet stands a little ahead of the line or behind it: its instant is that much
    // later or earlier than now.
    const auto ahead = static_cast<int32_t>(timestamp - TimeAt(kind, now));
    const auto shift =
        std::chrono::microseconds(static_cast<int64_t>(ahead) * 1000000 / track.rate);
    return Build(kind, timestamp, WallAt(now) + std::chrono::duration_cast<Wall::duration>(shift));
}

std::vector<uint8_t> RtcpSenderClock::Build(int kind, uint32_t timestamp, Wall wall) const
{
    const Track& track = m_tracks[kind];
    std::vector<uint8_t> out;
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
    const uint64_t seconds = static_cast<uint64_t>(sinceEpoch / 1000000000) + kNtpUnixOffset;
    const uint64_t fraction = (static_cast<uint64_t>(sinceEpoch % 1000000000) << 32) / 1000000000;
    // RFC 3550 6.4.1: V=2, no reception blocks, six words after the first.
    out = {0x80, kSenderReport, 0, 6};
    AppendU32(out, track.ssrc);
    AppendU32(out, static_cast<uint32_t>(seconds));
    AppendU32(out, static_cast<uint32_t>(fraction));
    AppendU32(out, timestamp);
    AppendU32(out, track.packets);
    AppendU32(out, track.octets);
    // 6.5: one chunk with the CNAME, ended by a zero item and padded to whole words.
    const std::size_t start = out.size();
    out.insert(out.end(), {0x81, kSourceDescription, 0, 0});
    AppendU32(out, track.ssrc);
    out.push_back(kCname);
    out.push_back(static_cast<uint8_t>(m_name.size()));
    out.insert(out.end(), m_name.begin(), m_name.end());
    do {
        out.push_back(0);
    } while ((out.size() - start) % 4 != 0);
    const std::size_t words = (out.size() - start) / 4 - 1;
    out[start + 2] = static_cast<uint8_t>(words >> 8);
    out[start + 3] = static_cast<uint8_t>(words);
    return out;
}

}  // namespace pelliton
