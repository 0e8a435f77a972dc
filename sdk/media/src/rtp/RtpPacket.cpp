/*
 * Reads and writes the RTP header. ParseRtpPacket finds where the payload begins and ends and
 * fills `out` once all checks have passed, so a refused packet leaves it untouched.
 */
#include "media/rtp/RtpPacket.h"

namespace media {

bool ParseRtpPacket(const uint8_t* data, std::size_t size, RtpPacket& out)
{
    if (data == nullptr || size < RTP_HEADER_SIZE || (data[0] >> 6) != 2)
        return false;
    // The low four bits count CSRC entries of 4 bytes: with 2 of them the header is 12 + 8 = 20
    // bytes.
    std::size_t headerSize = RTP_HEADER_SIZE + 4 * static_cast<std::size_t>(data[0] & 0x0F);
    if (headerSize > size)
        return false;
    if (data[0] & 0x10) {
        // RFC 3550 5.3.1: a 4-byte extension header whose length counts 32-bit words.
        if (headerSize + 4 > size)
            return false;
        // A length of 3 words adds 4 + 12 = 16 bytes.
        headerSize += 4 + 4u * ((data[headerSize + 2] << 8) | data[headerSize + 3]);
        if (headerSize > size)
            return false;
    }
    std::size_t end = size;
    if (data[0] & 0x20) {
        // The last byte of the packet counts the padding including itself, so 0 is invalid, and
        // the padding must not reach into the header.
        const std::size_t padding = data[size - 1];
        if (padding == 0 || padding > end - headerSize)
            return false;
        end -= padding;
    }
    out.marker = (data[1] & 0x80) != 0;
    out.payloadType = data[1] & 0x7F;
    out.sequence = static_cast<uint16_t>((data[2] << 8) | data[3]);
    out.timestamp = (static_cast<uint32_t>(data[4]) << 24) |
                    (static_cast<uint32_t>(data[5]) << 16) | (static_cast<uint32_t>(data[6]) << 8) |
                    data[7];
    out.ssrc = (static_cast<uint32_t>(data[8]) << 24) | (static_cast<uint32_t>(data[9]) << 16) |
               (static_cast<uint32_t>(data[10]) << 8) | data[11];
    // This points into the caller's buffer, which must outlive the use of `out`.
    out.payload = data + headerSize;
    out.payloadSize = end - headerSize;
    return true;
}

void AppendRtpHeader(std::vector<uint8_t>& out, uint8_t payloadType, bool marker, uint16_t sequence,
                     uint32_t timestamp, uint32_t ssrc)
{
    // The first byte 0x80 means version 2 without padding, extension or CSRC entries.
    const uint8_t header[RTP_HEADER_SIZE] = {
        0x80,
        static_cast<uint8_t>((marker ? 0x80 : 0) | (payloadType & 0x7F)),
        static_cast<uint8_t>(sequence >> 8),
        static_cast<uint8_t>(sequence),
        static_cast<uint8_t>(timestamp >> 24),
        static_cast<uint8_t>(timestamp >> 16),
        static_cast<uint8_t>(timestamp >> 8),
        static_cast<uint8_t>(timestamp),
        static_cast<uint8_t>(ssrc >> 24),
        static_cast<uint8_t>(ssrc >> 16),
        static_cast<uint8_t>(ssrc >> 8),
        static_cast<uint8_t>(ssrc),
    };
    out.insert(out.end(), header, header + RTP_HEADER_SIZE);
}

}  // namespace media
