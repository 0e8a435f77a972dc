/*
 * Keeps the reception statistics of one RTP sender and turns them into RTCP reports. OnRtp picks
 * the sender, extends its sequence numbers past 16 bits and updates the jitter; OnRtcp stores the
 * time of the sender's last report and looks for its BYE. BuildReport combines both into a
 * receiver report and an SDES packet. The arrival times given to OnRtcp and the time given to
 * BuildReport must come from the same clock, as their difference goes into the report.
 */
#include "rtspcore/RtcpReceiver.h"

#include <cmath>

#include "rtspcore/BigEndian.h"

namespace rtspcore {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

constexpr uint8_t kSenderReport = 200;
constexpr uint8_t kReceiverReport = 201;
constexpr uint8_t kSdes = 202;
constexpr uint8_t kBye = 203;

}  // namespace

RtcpReceiver::RtcpReceiver(uint32_t ownSsrc, int clockRate)
    : m_ownSsrc(ownSsrc), m_clockRate(clockRate > 0 ? clockRate : 90000)
{
}

// From here on OnRtp no longer follows a change of SSRC but drops packets from other sources.
void RtcpReceiver::SetSenderSsrc(uint32_t ssrc)
{
    m_senderSsrc = ssrc;
    m_haveSender = true;
    m_senderFixed = true;
}

void RtcpReceiver::OnRtp(const uint8_t* packet, size_t size, int64_t arrivalUs)
{
    if (size < 12) {
        return;
    }
    const uint32_t ssrc = ReadBig32(packet + 8);
    // Without an SSRC from SETUP, a new one counts as a new sender and restarts the sequence
    // statistics.
    if (!m_haveSender || (!m_senderFixed && ssrc != m_senderSsrc)) {
        m_senderSsrc = ssrc;
        m_haveSender = true;
        m_started = false;
    }
    if (ssrc != m_senderSsrc) {
        return;
    }
    const uint16_t seq = static_cast<uint16_t>((packet[2] << 8) | packet[3]);
    if (!m_started) {
        m_started = true;
        m_maxSeq = seq;
        m_baseSeq = seq;
        m_cycles = 0;
        m_received = 0;
        m_expectedPrior = 0;
        m_receivedPrior = 0;
        m_haveTransit = false;
    } else if (static_cast<uint16_t>(seq - m_maxSeq) < 0x8000) {
        // The distance modulo 65536 says the packet is newer, so a smaller number means a wrap:
        // after 65534, number 2 is 4 ahead, and the extended maximum becomes 65536 + 2 = 65538.
        if (seq < m_maxSeq) {
            m_cycles += 65536;
        }
        m_maxSeq = seq;
    }
    // Late and duplicate packets count too, though they do not move the maximum, so the loss in a
    // report can be negative.
    ++m_received;
    // RFC 3550 A.8: interarrival jitter in timestamp units.
    const uint32_t rtpTime = ReadBig32(packet + 4);
    // Arrival in timestamp units, modulo 2^32 like the timestamps themselves.
    const uint64_t arrival = static_cast<uint64_t>(arrivalUs / 1000000) * m_clockRate +
                             static_cast<uint64_t>(arrivalUs % 1000000) * m_clockRate / 1000000;
    // The seconds and the remainder were scaled apart because microseconds since 1970 times a rate
    // such as 90000 would overflow 64 bits. The unknown offset between the two clocks stays in
    // transit and cancels in the delta below.
    const auto transit = static_cast<int32_t>(static_cast<uint32_t>(arrival) - rtpTime);
    if (m_haveTransit) {
        const auto delta = static_cast<int32_t>(static_cast<uint32_t>(transit) -
                                                static_cast<uint32_t>(m_lastTransit));
        const double d = std::fabs(static_cast<double>(delta));
        // A running mean with a gain of 1/16: at 90000 Hz a packet 5 ms later than its timestamp
        // implies gives d = 450, which lifts a jitter of 0 to 28.125.
        m_jitter += (d - m_jitter) / 16.0;
    }
    m_lastTransit = transit;
    m_haveTransit = true;
}

bool RtcpReceiver::OnRtcp(const uint8_t* packet, size_t size, int64_t arrivalUs)
{
    bool byeForSender = false;
    size_t pos = 0;
    while (pos + 4 <= size) {
        const uint8_t* p = packet + pos;
        if ((p[0] >> 6) != 2) {
            break;
        }
        // The length field counts 32-bit words less one, so 6 means 28 bytes. The result is at
        // least 4, so the loop moves on even for a zero field.
        const size_t length = (static_cast<size_t>((p[2] << 8) | p[3]) + 1) * 4;
        // A packet that runs past the datagram ends the parsing; what earlier packets of the
        // compound gave is kept.
        if (pos + length > size) {
            break;
        }
        const uint8_t count = p[0] & 0x1F;
        if (p[1] == kSenderReport && length >= 28) {
            if (!m_haveSender || ReadBig32(p + 4) == m_senderSsrc) {
                // The low half of the NTP seconds and the high half of the fraction: 0x11223344
                // and 0x55667788 give 0x33445566.
                m_lastSr = (ReadBig32(p + 8) << 16) | (ReadBig32(p + 12) >> 16);
                m_lastSrArrivalUs = arrivalUs;
                m_senderClock.ntp = (uint64_t{ReadBig32(p + 8)} << 32) | ReadBig32(p + 12);
                m_senderClock.rtpTime = ReadBig32(p + 16);
                m_senderClock.ssrc = ReadBig32(p + 4);
                ++m_senderReports;
            }
        } else if (p[1] == kBye) {
            // Bounded by the packet length as well as the count, which the peer may set higher
            // than the SSRCs it sends.
            for (size_t i = 0; i < count && 4 + (i + 1) * 4 <= length; ++i) {
                if (m_haveSender && ReadBig32(p + 4 + i * 4) == m_senderSsrc) {
                    byeForSender = true;
                }
            }
        }
        pos += length;
    }
    return byeForSender;
}

// Although const, a call with a report block closes the loss interval through the mutable prior
// counters, so an extra call shortens the interval of the next report.
std::vector<uint8_t> RtcpReceiver::BuildReport(int64_t nowUs) const
{
    std::vector<uint8_t> out;
    const bool block = m_started;
    out.push_back(static_cast<uint8_t>(0x80 | (block ? 1 : 0)));
    out.push_back(kReceiverReport);
    out.push_back(0);
    // Length in words less one: 8 header bytes and a 24-byte block make 8 words, hence 7; the
    // header alone gives 1.
    out.push_back(block ? 7 : 1);
    Put32(out, m_ownSsrc);
    if (block) {
        const uint32_t extendedMax = m_cycles + m_maxSeq;
        const uint32_t expected = extendedMax - m_baseSeq + 1;
        int64_t lost = static_cast<int64_t>(expected) - m_received;
        // The field is a signed 24-bit number, so the total is clamped before it is cut to its low
        // 24 bits.
        lost = lost > 0x7FFFFF ? 0x7FFFFF : (lost < -0x800000 ? -0x800000 : lost);
        const uint32_t expectedInterval = expected - m_expectedPrior;
        const uint32_t receivedInterval = m_received - m_receivedPrior;
        m_expectedPrior = expected;
        m_receivedPrior = m_received;
        const int64_t lostInterval = static_cast<int64_t>(expectedInterval) - receivedInterval;
        // Loss in 256ths: 5 lost of 100 expected gives 1280 / 100 = 12. Expected grows only when a
        // packet is counted, so an interval with loss also received one and the result stays below
        // 256.
        const uint32_t fraction = (expectedInterval == 0 || lostInterval <= 0)
                                      ? 0
                                      : (lostInterval << 8) / expectedInterval;
        Put32(out, m_senderSsrc);
        Put32(out, (fraction << 24) | (static_cast<uint32_t>(lost) & 0xFFFFFF));
        Put32(out, extendedMax);
        Put32(out, static_cast<uint32_t>(m_jitter));
        Put32(out, m_lastSr);
        // Delay since the last SR in units of 1/65536 s.
        const uint32_t dlsr =
            m_lastSr == 0 ? 0
                          : static_cast<uint32_t>((nowUs - m_lastSrArrivalUs) * 65536 / 1000000);
        // A delay of 2.5 s is sent as 163840; 0 goes with a zero last-report field.
        Put32(out, dlsr);
    }
    // SDES with one CNAME item, padded to a 32-bit boundary (RFC 3550 6.5).
    static const char kCname[] = "receiver";
    const size_t itemBytes = 2 + sizeof(kCname) - 1;
    // The item takes 2 + 8 = 10 bytes; with its end byte, rounded up to 12, and the SSRC, the
    // chunk is 16 bytes.
    const size_t chunkBytes = 4 + ((itemBytes + 1 + 3) / 4) * 4;
    out.push_back(0x81);
    out.push_back(kSdes);
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(chunkBytes / 4));
    Put32(out, m_ownSsrc);
    out.push_back(1);
    out.push_back(static_cast<uint8_t>(sizeof(kCname) - 1));
    out.insert(out.end(), kCname, kCname + sizeof(kCname) - 1);
    out.push_back(0);  // end of the item list
    // Testing the whole buffer's size works because everything before this chunk is a multiple of
    // 4 bytes long.
    while (out.size() % 4 != 0) {
        out.push_back(0);
    }
    return out;
}

}  // namespace rtspcore
