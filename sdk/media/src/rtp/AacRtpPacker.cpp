/*
 * Packs AAC frames into RTP, taking two routes. A raw frame goes straight to Pack, while one with
 * an ADTS header passes through m_agreement, which may return none, one or several frames to pack.
 */
#include "rtp/AacRtpPacker.h"

#include <algorithm>
#include <vector>

#include "media/aac/AacConfig.h"

namespace media {
namespace {

constexpr std::size_t AU_SECTION_SIZE = 4;      // AU-headers-length and one AU header
constexpr std::size_t MAX_FRAME_SIZE = 0x1FFF;  // what a 13-bit AU size can say

}  // namespace

bool AacRtpPacker::Feed(const AccessUnit& unit)
{
    AdtsHeader adts;
    if (!ReadAdtsHeader(unit.data.data(), unit.data.size(), adts))
        return Pack(unit.data.data(), unit.data.size(), unit.timestamp);
    // Checked before the agreement can hold the frame back, so the refusal reaches the caller who
    // fed it.
    if (unit.data.size() - adts.headerSize > MAX_FRAME_SIZE)
        return false;
    std::vector<AccessUnit> agreed;
    m_agreement.Feed(unit, adts, agreed);
    for (const AccessUnit& frame : agreed) {
        // The frame may be an earlier one with another header length, so its own header is read
        // again.
        ReadAdtsHeader(frame.data.data(), frame.data.size(), adts);
        const std::size_t skip = m_keepAdts ? 0 : adts.headerSize;
        Pack(frame.data.data() + skip, frame.data.size() - skip, frame.timestamp);
    }
    return true;
}

bool AacRtpPacker::Pack(const uint8_t* frame, std::size_t size, uint32_t timestamp)
{
    if (size == 0 || size > MAX_FRAME_SIZE || MaxPayload() <= AU_SECTION_SIZE)
        return false;
    // The headers section is 0x0010, or 16 bits, long; the size fills the upper 13 bits of the AU
    // header. 300 bytes give 0x09, 0x60.
    const std::vector<uint8_t> head = {0x00, 0x10, static_cast<uint8_t>(size >> 5),
                                       static_cast<uint8_t>((size & 0x1F) << 3)};
    const std::size_t room = MaxPayload() - AU_SECTION_SIZE;
    // With 996 bytes of room, a 2000-byte frame travels as 996, 996 and 8 bytes.
    for (std::size_t pos = 0; pos < size; pos += room) {
        const std::size_t piece = std::min(room, size - pos);
        EmitPacket(pos + piece == size, timestamp, head, frame + pos, piece);
    }
    return true;
}

}  // namespace media
