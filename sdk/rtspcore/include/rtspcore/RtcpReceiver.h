// The receiver side of RTCP for one subsession (RFC 3550): reception statistics of the media
// sender, parsing of incoming compound packets (sender reports, BYE) and the receiver reports we
// send back. Pure: no socket, the caller passes arrival times.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtspcore {

class RtcpReceiver {
public:
    // What a sender report of the media sender says: its wall clock (NTP, seconds in the high 32
    // bits, fraction in the low 32) at an RTP time of the stream.
    struct SenderClock {
        uint64_t ntp = 0;
        uint32_t rtpTime = 0;
        uint32_t ssrc = 0;  // the sender's, as its RTP packets carry it
    };

    explicit RtcpReceiver(uint32_t ownSsrc, int clockRate);

    // Counts an RTP packet (at least a 12-byte header) that arrived at arrivalUs (wall clock).
    void OnRtp(const uint8_t* packet, size_t size, int64_t arrivalUs);
    // Parses a compound RTCP packet; true when it holds a BYE for the media sender's SSRC (the one
    // SETUP named, else the one its RTP came from). Malformed input is ignored.
    bool OnRtcp(const uint8_t* packet, size_t size, int64_t arrivalUs);
    // The SSRC SETUP named for the sender, when it named one.
    void SetSenderSsrc(uint32_t ssrc);
    // A receiver report (empty when nothing was received) followed by SDES CNAME.
    std::vector<uint8_t> BuildReport(int64_t nowUs) const;
    // How many sender reports of the media sender came, and what the newest one said.
    uint32_t SenderReports() const { return m_senderReports; }
    const SenderClock& LastSenderClock() const { return m_senderClock; }

private:
    uint32_t m_ownSsrc;
    int m_clockRate;
    bool m_haveSender = false;
    bool m_senderFixed = false;
    uint32_t m_senderSsrc = 0;
    bool m_started = false;
    uint16_t m_maxSeq = 0;
    uint32_t m_cycles = 0;
    uint32_t m_baseSeq = 0;
    uint32_t m_received = 0;
    mutable uint32_t m_expectedPrior = 0;
    mutable uint32_t m_receivedPrior = 0;
    double m_jitter = 0;
    int32_t m_lastTransit = 0;
    bool m_haveTransit = false;
    uint32_t m_lastSr = 0;  // middle 32 bits of the last SR's NTP time
    int64_t m_lastSrArrivalUs = 0;
    uint32_t m_senderReports = 0;
    SenderClock m_senderClock;
};

}  // namespace rtspcore
