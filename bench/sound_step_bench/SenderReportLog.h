// What a player over RTSP/TCP receives of one publish, for telling a swing's cause: each RTP
// packet's arrival (system clock) and RTP time, and each sender report's wall time and RTP time,
// per kind. Read by one thread of its own for a bound time; the figures once it is done.
#pragma once

#include <cstdint>
#include <future>
#include <string>
#include <vector>

namespace bench {

class SenderReportLog {
public:
    // Plays `url` (both tracks interleaved over TCP) for `seconds` on a thread of its own.
    SenderReportLog(const std::string& url, double seconds);
    ~SenderReportLog();
    SenderReportLog(const SenderReportLog&) = delete;
    SenderReportLog& operator=(const SenderReportLog&) = delete;

    // Waits for the play to end and describes it in a few lines: per kind, how far its reports
    // strayed from the line their first one drew (ms) and how late its packets came for the
    // instants the reports give their times (ms, median, 90th percentile, most; the key pictures'
    // apart: the others are sent ahead of their times by the reordering), and how far apart the
    // sound's lateness and the key pictures' went in any second; or why nothing was read.
    std::string Summary();

    struct Packet {
        double arrival;  // system clock, s since 1970
        uint32_t timestamp;
        bool key;  // the parameter sets or a slice of a key picture
    };
    struct Report {
        double arrival;
        double wall;  // the report's NTP time, s since 1970
        uint32_t timestamp;
    };
    struct Kind {
        std::vector<Packet> packets;
        std::vector<Report> reports;
    };

private:
    // Why the play failed, or empty; fills m_kinds.
    std::string Read(const std::string& url, double seconds);
    // Takes every whole "$" frame at the front of `pending`, skipping bytes that begin none.
    void TakeFrames(std::string& pending);

    Kind m_kinds[2];  // pictures, sound
    std::future<std::string> m_reading;
};

}  // namespace bench
