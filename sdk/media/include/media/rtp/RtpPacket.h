// The fixed RTP header (RFC 3550 5.1): reading one packet's header and writing one.
// Pure functions over caller-owned bytes, any thread; the unpackers and packers build on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

constexpr std::size_t RTP_HEADER_SIZE = 12;

struct RtpPacket {
    uint8_t payloadType = 0;
    bool marker = false;
    uint16_t sequence = 0;
    uint32_t timestamp = 0;
    uint32_t ssrc = 0;
    const uint8_t* payload = nullptr;  // points into the parsed bytes; valid while they are
    std::size_t payloadSize = 0;
};

// Reads the header, skipping CSRCs and a header extension and dropping padding. False for anything
// that is not a whole version-2 RTP packet; `out` is then unspecified.
bool ParseRtpPacket(const uint8_t* data, std::size_t size, RtpPacket& out);

// Appends a 12-byte version-2 header (no CSRC, no extension, no padding) to `out`.
void AppendRtpHeader(std::vector<uint8_t>& out, uint8_t payloadType, bool marker, uint16_t sequence,
                     uint32_t timestamp, uint32_t ssrc);

}  // namespace media
