// Bare RTP packets (RFC 3550 5.1), optionally after a media header.
#include "Bytes.h"
#include "MediaHeaderCopy.h"
#include "media/MediaHeader.h"
#include "media/MediaHeaderReader.h"
#include "probe/Detectors.h"

namespace mediaprobe {
namespace {

constexpr std::size_t kRtpHeaderSize = 12;
constexpr uint8_t kPayloadType112 = 112;

bool IsKnownPayloadType(uint8_t type)
{
    static const uint8_t kTypes[] = {0, 8, 14, 26, 35, 96, 97, 98, 99, 102, 103, 104, 105, 112};
    for (uint8_t known : kTypes) {
        if (known == type)
            return true;
    }
    return false;
}

// Once the padding is taken off length, the extension must fit in what is left.
bool IsRtpPacket(const uint8_t* packet, std::size_t length)
{
    if (length < kRtpHeaderSize || (packet[0] >> 6) != 2)
        return false;
    const uint8_t payloadType = packet[1] & 0x7F;
    if ((packet[0] & 0x20) != 0) {
        const std::size_t padding = packet[length - 1];
        // The last byte counts the padding, itself included. A 20-byte packet may claim at most 8,
        // so the subtraction leaves at least the 12-byte header.
        if (padding > length - kRtpHeaderSize)
            return false;
        length -= padding;
    }
    if ((packet[0] & 0x10) != 0) {
        // Type 112 needs the extension bit set and skips the length test.
        if (payloadType != kPayloadType112) {
            // The extension's head is taken at byte 12 and its length counts 4-byte words: 2 words
            // need 2 * 4 + 16 = 24 bytes.
            if (length < 16 || Be16(packet + 14) * std::size_t{4} + 16 > length)
                return false;
        }
    } else if (payloadType == kPayloadType112) {
        return false;
    }
    return IsKnownPayloadType(payloadType);
}

}  // namespace

uint32_t DetectRtpBuffer(const uint8_t* data, std::size_t length, ProbeResult* result)
{
    if (data == nullptr || result == nullptr || length < kRtpHeaderSize)
        return PROBE_NOT_RECOGNISED;
    MediaHeader header;
    if (media::ReadMediaHeader(data, length, header)) {
        CopyMediaHeader(header, *result);
        // A header that names its system format settles the answer; otherwise the bytes after it
        // must pass as RTP.
        if (header.systemFormat != SYSTEM_UNKNOWN)
            return PROBE_OK;
        data += MEDIA_HEADER_SIZE;
        length -= MEDIA_HEADER_SIZE;
    }
    if (!IsRtpPacket(data, length))
        return PROBE_NOT_RECOGNISED;
    result->systemFormat = SYSTEM_RTP;
    return PROBE_OK;
}

}  // namespace mediaprobe
