// The RTCP sender report (RFC 3550 6.4.1) as the stream client hands it on: which wall-clock
// instant (NTP) a track's RTP time names, so that the tracks of one session are put on one time
// line. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct SenderReport {
    uint32_t ssrc = 0;
    uint64_t ntp = 0;  // seconds in the high 32 bits, fraction in the low 32
    uint32_t rtpTime = 0;
};

// Whether the bytes begin with a version-2 sender report (any report blocks after it ignored);
// its fields when so.
bool ReadSenderReport(const uint8_t* data, std::size_t size, SenderReport& out);
// The 28-byte sender report alone, its packet and octet counts 0.
std::vector<uint8_t> WriteSenderReport(const SenderReport& report);

}  // namespace media
