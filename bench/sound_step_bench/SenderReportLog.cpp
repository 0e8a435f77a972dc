#include "SenderReportLog.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "EngineTestKit.h"
#include "RtspTestClient.h"
#include "probe/PortConfig.h"

namespace bench {

namespace {

constexpr double kNtpUnixOffset = 2208988800.0;
constexpr uint8_t kSenderReport = 200;
constexpr double kVideoRate = 90000;

// An H.264 packet of a key picture's slice (alone or the first part of one) or of the parameter
// sets ahead of it (RFC 6184 5.2, 5.8).
bool KeyPicture(const std::string& packet)
{
    if (packet.size() <= 13)
        return false;
    const int type = packet[12] & 0x1F;
    const int fragmented = type == 28 ? packet[13] & 0x1F : 0;
    return type == 5 || type == 7 || fragmented == 5;
}

double SystemNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

uint32_t ReadU32(const std::string& bytes, std::size_t at)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
           static_cast<uint8_t>(bytes[at + 3]);
}

// The RTP clock rate that two reports of one kind imply, rounded to the usual sound rates: the
// reports of one line advance their RTP time at exactly the track's rate.
double ImpliedRate(const SenderReportLog::Kind& kind)
{
    if (kind.reports.size() < 2)
        return 0;
    const SenderReportLog::Report& first = kind.reports.front();
    const SenderReportLog::Report& last = kind.reports.back();
    const double rate =
        static_cast<int32_t>(last.timestamp - first.timestamp) / (last.wall - first.wall);
    double nearest = 0;
    for (const double usual : {8000., 11025., 16000., 22050., 24000., 32000., 44100., 48000.}) {
        if (std::fabs(usual - rate) < std::fabs(nearest - rate))
            nearest = usual;
    }
    return nearest;
}

double Percentile(std::vector<double> values, double share)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * values.size()))];
}

// How far each report of the kind lies from the line its first report drew (ms): the most
// either way.
std::pair<double, double> ReportStray(const SenderReportLog::Kind& kind, double rate)
{
    double low = 0;
    double high = 0;
    if (kind.reports.empty())
        return {low, high};
    const SenderReportLog::Report& first = kind.reports.front();
    for (const SenderReportLog::Report& report : kind.reports) {
        const double stray = (report.wall - first.wall) -
                             static_cast<int32_t>(report.timestamp - first.timestamp) / rate;
        low = std::min(low, stray * 1000);
        high = std::max(high, stray * 1000);
    }
    return {low, high};
}

// Each packet's lateness (s): its arrival after the instant that the latest report before it
// gives its RTP time; by the second it came in, from the first report on; of the key pictures'
// packets alone with `keysOnly`.
std::map<long, std::vector<double>> Lateness(const SenderReportLog::Kind& kind, double rate,
                                             bool keysOnly)
{
    std::map<long, std::vector<double>> bySecond;
    std::size_t report = 0;
    for (const SenderReportLog::Packet& packet : kind.packets) {
        while (report + 1 < kind.reports.size() &&
               kind.reports[report + 1].arrival <= packet.arrival)
            ++report;
        if (kind.reports.empty() || kind.reports[report].arrival > packet.arrival ||
            (keysOnly && !packet.key))
            continue;
        const SenderReportLog::Report& line = kind.reports[report];
        const double instant =
            line.wall + static_cast<int32_t>(packet.timestamp - line.timestamp) / rate;
        bySecond[static_cast<long>(packet.arrival)].push_back(packet.arrival - instant);
    }
    return bySecond;
}

}  // namespace

SenderReportLog::SenderReportLog(const std::string& url, double seconds)
    : m_reading(std::async(std::launch::async, [this, url, seconds] { return Read(url, seconds); }))
{
}

SenderReportLog::~SenderReportLog()
{
    if (m_reading.valid())
        m_reading.wait();
}

std::string SenderReportLog::Read(const std::string& url, double seconds)
{
    pellitonhost::RtspTestClient client(mediaprobe::PortConfig::instance()->GetRtspPort());
    std::string why;
    if (!enginetest::PlayOverTcp(client, url, &why))
        return why;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string pending;
    char buffer[65536];
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{client.fd(), POLLIN, 0};
        if (poll(&ready, 1, 200) <= 0)
            continue;
        const ssize_t got = recv(client.fd(), buffer, sizeof buffer, 0);
        if (got <= 0)
            return "the connection ended";
        pending.append(buffer, static_cast<std::size_t>(got));
        TakeFrames(pending);
    }
    return "";
}

void SenderReportLog::TakeFrames(std::string& pending)
{
    const double arrival = SystemNow();
    std::size_t at = 0;
    while (pending.size() - at >= 4) {
        const auto channel = static_cast<uint8_t>(pending[at + 1]);
        const std::size_t length = static_cast<std::size_t>(static_cast<uint8_t>(pending[at + 2]))
                                       << 8 |
                                   static_cast<uint8_t>(pending[at + 3]);
        // The reading may begin inside a frame that the reply's reading left: a frame begins
        // with "$", a channel of the two tracks and an RTP or RTCP version of 2.
        if (pending[at] != '$' || channel > 3 || length < 8) {
            ++at;
            continue;
        }
        if (pending.size() - at < 4 + length)
            break;
        const std::string frame = pending.substr(at + 4, length);
        if ((static_cast<uint8_t>(frame[0]) & 0xC0) != 0x80) {
            ++at;
            continue;
        }
        at += 4 + length;
        Kind& kind = m_kinds[channel / 2];
        if (channel % 2 == 0) {
            kind.packets.push_back({arrival, ReadU32(frame, 4), channel == 0 && KeyPicture(frame)});
        } else if (static_cast<uint8_t>(frame[1]) == kSenderReport && frame.size() >= 20) {
            const double wall =
                ReadU32(frame, 8) - kNtpUnixOffset + ReadU32(frame, 12) / 4294967296.0;
            kind.reports.push_back({arrival, wall, ReadU32(frame, 16)});
        }
    }
    pending.erase(0, at);
}

std::string SenderReportLog::Summary()
{
    const std::string why = m_reading.get();
    if (!why.empty())
        return "    reports: not read: " + why + "\n";
    const double rates[2] = {kVideoRate, ImpliedRate(m_kinds[1])};
    if (rates[1] == 0)
        return "    reports: fewer than two of the sound\n";
    std::string text;
    char line[256];
    const auto describe = [&](const char* what, const std::map<long, std::vector<double>>& late) {
        std::vector<double> all;
        for (const auto& [second, values] : late)
            all.insert(all.end(), values.begin(), values.end());
        std::snprintf(line, sizeof line, " %s_lateness_ms median=%.0f p90=%.0f max=%.0f", what,
                      Percentile(all, 0.5) * 1000, Percentile(all, 0.9) * 1000,
                      Percentile(all, 1) * 1000);
        text += line;
    };
    for (int k = 0; k < 2; ++k) {
        const auto [low, high] = ReportStray(m_kinds[k], rates[k]);
        std::snprintf(line, sizeof line,
                      "    %s: reports=%zu rate=%.0f stray_from_first_ms=%+.1f..%+.1f packets=%zu",
                      k == 0 ? "pictures" : "sound", m_kinds[k].reports.size(), rates[k], low, high,
                      m_kinds[k].packets.size());
        text += line;
        describe("all", Lateness(m_kinds[k], rates[k], false));
        if (k == 0)
            describe("key", Lateness(m_kinds[k], rates[k], true));
        text += "\n";
    }
    // Per second, the most of each kind's lateness (a swing's second shows), and the sound's
    // median lateness minus the key pictures'.
    const auto keys = Lateness(m_kinds[0], rates[0], true);
    double lowest = HUGE_VAL;
    double highest = -HUGE_VAL;
    std::string seconds;
    for (const auto& [second, sound] : Lateness(m_kinds[1], rates[1], false)) {
        const auto pictures = keys.find(second);
        if (pictures == keys.end())
            continue;
        const double apart = Percentile(sound, 0.5) - Percentile(pictures->second, 0.5);
        lowest = std::min(lowest, apart * 1000);
        highest = std::max(highest, apart * 1000);
        std::snprintf(line, sizeof line, " %.0f/%.0f", Percentile(sound, 1) * 1000,
                      Percentile(pictures->second, 1) * 1000);
        seconds += line;
    }
    text += "    most_lateness_ms per second, sound/key pictures:" + seconds + "\n";
    std::snprintf(line, sizeof line,
                  "    sound_later_than_key_pictures_ms per second: %+.0f..%+.0f\n", lowest,
                  highest);
    return text + line;
}

}  // namespace bench
