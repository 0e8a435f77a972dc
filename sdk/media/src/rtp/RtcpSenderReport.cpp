/*
 * Reads and writes RTCP sender reports, keeping the sender's SSRC and its pair of NTP and RTP
 * times. Multi-byte fields are big-endian.
 */
#include "media/rtp/RtcpSenderReport.h"

namespace media {

namespace {
constexpr uint8_t kSenderReport = 200;
constexpr std::size_t kReportSize = 28;

uint32_t Big32(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
}  // namespace

bool ReadSenderReport(const uint8_t* data, std::size_t size, SenderReport& out)
{
    // Version 2 sits in the top two bits. The lower bits of the first byte are not checked, so
    // reports with reception blocks pass too.
    if (data == nullptr || size < kReportSize || (data[0] >> 6) != 2 || data[1] != kSenderReport)
        return false;
    // The length counts 32-bit words after the first; a report without room for its sender
    // information is none.
    const std::size_t length = (std::size_t{data[2]} << 8 | data[3]) + 1;
    // A length field of 6 means 7 words or 28 bytes, the minimum. Data after the report, as in a
    // compound packet, is ignored.
    if (length * 4 < kReportSize || length * 4 > size)
        return false;
    out.ssrc = Big32(data + 4);
    out.ntp = uint64_t{Big32(data + 8)} << 32 | Big32(data + 12);
    out.rtpTime = Big32(data + 16);
    return true;
}

std::vector<uint8_t> WriteSenderReport(const SenderReport& report)
{
    std::vector<uint8_t> packet = {0x80, kSenderReport, 0, 6};
    // The two zero words are the sender's packet and octet counts, which SenderReport does not
    // supply.
    for (const uint32_t word : {report.ssrc, static_cast<uint32_t>(report.ntp >> 32),
                                static_cast<uint32_t>(report.ntp), report.rtpTime, 0u, 0u}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            packet.push_back(static_cast<uint8_t>(word >> shift));
    }
    return packet;
}

}  // namespace media
