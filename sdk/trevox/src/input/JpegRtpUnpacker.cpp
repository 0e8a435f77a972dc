/*
 * Joins the fragments of a JPEG picture and writes it out with headers rebuilt from the RTP
 * payload. A fragment at offset 0 drops whatever is unfinished and starts a picture through
 * StartPicture, which keeps its type, size, tables and restart interval. Later fragments are
 * appended to m_scan as long as they follow on without a gap, and the packet with the marker bit
 * has FinishPicture emit the result. m_collecting tells whether a picture is under way.
 */
#include "input/JpegRtpUnpacker.h"

#include <utility>

namespace trevox {
namespace {

constexpr size_t kMainHeader = 8;     // RFC 2435 3.1
constexpr size_t kRestartHeader = 4;  // 3.1.7
constexpr size_t kTableHeader = 4;    // 3.1.8
constexpr size_t kTableBytes = 64;
constexpr uint8_t kFirstDynamicQ = 128;
constexpr uint8_t kRestartTypes = 64;

// The length counts its own two bytes but not the two of the marker, so callers pass the body size
// plus 2.
void PutMarker(std::vector<uint8_t>& out, uint8_t marker, uint16_t length)
{
    out.insert(out.end(),
               {0xFF, marker, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
}

// A 24-bit big-endian number after the type-specific byte: 0x00 0x05 0xDC is 1500.
uint32_t FragmentOffset(const uint8_t* payload)
{
    return (static_cast<uint32_t>(payload[1]) << 16) | (payload[2] << 8) | payload[3];
}

}  // namespace

// Counts a loss only when a picture was under way, so the stray fragments that follow a dropped
// one are not counted again.
void JpegRtpUnpacker::Drop()
{
    if (m_collecting) {
        CountDropped();
    }
    m_collecting = false;
    m_scan.clear();
}

// Moves `payload` and `size` past the headers, leaving the caller at the scan data. m_collecting
// is set last: when a header is refused, the picture's later fragments find it false and are
// passed over.
bool JpegRtpUnpacker::StartPicture(const media::RtpPacket& packet, const uint8_t*& payload,
                                   size_t& size)
{
    m_type = payload[4];
    const uint8_t q = payload[5];
    // The header gives the size in units of 8 pixels: 240 stands for 1920.
    m_width = static_cast<uint16_t>(payload[6] * 8);
    m_height = static_cast<uint16_t>(payload[7] * 8);
    payload += kMainHeader;
    size -= kMainHeader;
    m_restartInterval = 0;
    if (m_type >= kRestartTypes) {
        if (size < kRestartHeader) {
            return Refuse(packet, "JPEG restart header cut short");
        }
        m_restartInterval = static_cast<uint16_t>((payload[0] << 8) | payload[1]);
        payload += kRestartHeader;
        size -= kRestartHeader;
    }
    if (q < kFirstDynamicQ) {
        Drop();
        return Refuse(packet, "JPEG tables by Q factor are not rebuilt");
    }
    if (size < kTableHeader) {
        return Refuse(packet, "JPEG table header cut short");
    }
    const uint8_t precision = payload[1];
    const size_t length = static_cast<size_t>((payload[2] << 8) | payload[3]);
    // Tables of 8-bit entries take 64 bytes each, so a length of 128 means two of them.
    if (precision != 0 || length % kTableBytes != 0 || size < kTableHeader + length) {
        return Refuse(packet, "JPEG tables of 16 bits or cut short");
    }
    m_tables.assign(payload + kTableHeader, payload + kTableHeader + length);
    payload += kTableHeader + length;
    size -= kTableHeader + length;
    m_scan.clear();
    m_collecting = true;
    return true;
}

bool JpegRtpUnpacker::OnPacket(const media::RtpPacket& packet, bool lostBefore)
{
    const uint8_t* payload = packet.payload;
    size_t size = packet.payloadSize;
    if (size < kMainHeader) {
        return Refuse(packet, "JPEG header cut short");
    }
    const uint32_t offset = FragmentOffset(payload);
    if (offset == 0) {
        Drop();
        if (!StartPicture(packet, payload, size)) {
            return false;
        }
    } else {
        // Fragments after the first repeat the main and restart headers but carry no tables.
        const size_t header = kMainHeader + (payload[4] >= kRestartTypes ? kRestartHeader : 0);
        if (size < header) {
            return Refuse(packet, "JPEG header cut short");
        }
        payload += header;
        size -= header;
        // A lost fragment leaves a hole: the picture cannot be joined.
        if (lostBefore || !m_collecting || offset != m_scan.size()) {
            Drop();
            return true;
        }
    }
    m_scan.insert(m_scan.end(), payload, payload + size);
    if (packet.marker) {
        FinishPicture(packet.timestamp);
    }
    return true;
}

// RFC 2435 appendix B: the headers of a baseline JPEG for the picture's type and tables.
void JpegRtpUnpacker::FinishPicture(uint32_t timestamp)
{
    media::AccessUnit unit;
    std::vector<uint8_t>& out = unit.data;
    out = {0xFF, 0xD8};
    const size_t tableCount = m_tables.size() / kTableBytes;
    for (size_t i = 0; i < tableCount; ++i) {
        // 67 bytes: the length field, one byte of precision and table number, and 64 entries.
        PutMarker(out, 0xDB, static_cast<uint16_t>(3 + kTableBytes));
        out.push_back(static_cast<uint8_t>(i));
        out.insert(out.end(), m_tables.begin() + static_cast<std::ptrdiff_t>(i * kTableBytes),
                   m_tables.begin() + static_cast<std::ptrdiff_t>((i + 1) * kTableBytes));
    }
    if (m_restartInterval != 0) {
        PutMarker(out, 0xDD, 4);
        out.push_back(static_cast<uint8_t>(m_restartInterval >> 8));
        out.push_back(static_cast<uint8_t>(m_restartInterval));
    }
    // Type 0 (and 64) is 4:2:2, type 1 (and 65) 4:2:0.
    const uint8_t lumaSampling = (m_type & 0x3F) == 0 ? 0x21 : 0x22;
    // With a single table the colour components share the luma one, as the frame header must not
    // name a table that was not written.
    const uint8_t chromaTable = tableCount > 1 ? 1 : 0;
    // 17 is the length field, 6 bytes of precision, size and component count, and 3 bytes for each
    // of the 3 components.
    PutMarker(out, 0xC0, 17);
    out.insert(out.end(), {8, static_cast<uint8_t>(m_height >> 8), static_cast<uint8_t>(m_height),
                           static_cast<uint8_t>(m_width >> 8), static_cast<uint8_t>(m_width), 3, 0,
                           lumaSampling, 0, 1, 0x11, chromaTable, 2, 0x11, chromaTable});
    PutMarker(out, 0xDA, 12);
    out.insert(out.end(), {3, 0, 0x00, 1, 0x11, 2, 0x11, 0, 63, 0});
    out.insert(out.end(), m_scan.begin(), m_scan.end());
    // The end marker is added unless the sender's scan data already closes with it.
    if (out.size() < 2 || out[out.size() - 2] != 0xFF || out.back() != 0xD9) {
        out.insert(out.end(), {0xFF, 0xD9});
    }
    unit.timestamp = timestamp;
    unit.keyFrame = true;
    Emit(std::move(unit));
    m_collecting = false;
    m_scan.clear();
}

void JpegRtpUnpacker::OnFlush()
{
    Drop();
}

}  // namespace trevox
