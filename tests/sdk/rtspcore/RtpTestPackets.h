// RTP and RTCP packets as a media sender makes them, for the tests of receivers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testpackets {

// A version-2 RTP packet with a 12-byte header and a filler payload; size counts the header.
inline std::vector<uint8_t> RtpPacket(uint8_t pt, uint16_t seq, uint32_t ssrc, size_t size = 100)
{
    std::vector<uint8_t> p(size < 12 ? 12 : size, 0x5A);
    p[0] = 0x80;
    p[1] = pt;
    p[2] = static_cast<uint8_t>(seq >> 8);
    p[3] = static_cast<uint8_t>(seq);
    for (int i = 0; i < 4; ++i) {
        p[4 + i] = 0;
        p[8 + i] = static_cast<uint8_t>(ssrc >> (24 - 8 * i));
    }
    return p;
}

// An RTCP BYE naming one SSRC.
inline std::vector<uint8_t> RtcpBye(uint32_t ssrc)
{
    return {0x81,
            203,
            0,
            1,
            static_cast<uint8_t>(ssrc >> 24),
            static_cast<uint8_t>(ssrc >> 16),
            static_cast<uint8_t>(ssrc >> 8),
            static_cast<uint8_t>(ssrc)};
}

// An RTCP sender report without report blocks: the sender's wall clock `ntp` (32.32 fixed point)
// at RTP time `rtpTime`.
inline std::vector<uint8_t> RtcpSenderReport(uint32_t ssrc, uint64_t ntp, uint32_t rtpTime)
{
    std::vector<uint8_t> p = {0x80, 200, 0, 6};
    for (const uint32_t word :
         {ssrc, static_cast<uint32_t>(ntp >> 32), static_cast<uint32_t>(ntp), rtpTime, 0u, 0u}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            p.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    return p;
}

}  // namespace testpackets
