/*
 * Collects the NAL units of one RTP time stamp into an access unit in Annex B form. OnPacket sorts
 * packets by NAL type into single, aggregate and fragment handling, and all three end in
 * AppendNal, which adds to m_unit. CompleteUnit closes the unit on a marker, a new time stamp or a
 * flush, and either emits it or counts it as dropped. One refused or missing packet sets
 * m_damaged, which costs the whole access unit, since a decoder would otherwise get a picture with
 * holes.
 */
#include "rtp/NalRtpUnpacker.h"

#include <utility>

#include "media/nal/NalSyntax.h"

namespace media {
namespace {

// Bounds what a crafted stream can make us hold for one picture.
constexpr std::size_t MAX_UNIT_SIZE = 16u << 20;

// Start and end bits of the FU header; the type sits in the bits of fuTypeMask.
constexpr uint8_t FU_START = 0x80;
constexpr uint8_t FU_END = 0x40;

}  // namespace

bool NalRtpUnpacker::OnPacket(const RtpPacket& packet, bool lostBefore)
{
    // A gap damages the unit in progress (its tail may be lost) and the next (its head may be).
    if (lostBefore && m_haveUnit)
        m_damaged = true;
    if (m_haveUnit && packet.timestamp != m_unit.timestamp)
        CompleteUnit();
    // CompleteUnit has just reset the flag if the time stamp changed, so the gap is marked again
    // for the unit that begins with this packet.
    if (lostBefore)
        m_damaged = true;
    // The unit is opened before the payload is examined, so a refused packet also opens one, which
    // is later counted as dropped.
    if (!m_haveUnit) {
        m_haveUnit = true;
        m_unit.timestamp = packet.timestamp;
    }

    bool accepted = false;
    if (packet.payloadSize < m_syntax.headerSize) {
        accepted = Refuse(packet, "payload shorter than a NAL unit header");
    } else {
        const unsigned type = NalType(packet.payload);
        if (type == m_syntax.aggregationType)
            accepted = UnpackAggregate(packet);
        else if (type == m_syntax.fragmentType)
            accepted = UnpackFragment(packet);
        else if (IsSingleNalType(type))
            accepted = UnpackSingle(packet);
        else
            accepted = Refuse(packet, "NAL unit type not allowed in RTP");
    }
    // Leaving fragment mode makes the remaining fragments of the broken NAL unit fail as well,
    // until one with a start bit comes.
    if (!accepted) {
        m_damaged = true;
        m_inFragment = false;
    }
    if (packet.marker)
        CompleteUnit();
    return accepted;
}

void NalRtpUnpacker::OnFlush()
{
    if (m_haveUnit)
        CompleteUnit();
}

bool NalRtpUnpacker::UnpackSingle(const RtpPacket& packet)
{
    if (m_inFragment)
        return Refuse(packet, "fragmented NAL unit not finished");
    return AppendNal(packet, packet.payload, packet.payloadSize);
}

bool NalRtpUnpacker::UnpackAggregate(const RtpPacket& packet)
{
    if (m_inFragment)
        return Refuse(packet, "fragmented NAL unit not finished");
    std::size_t pos = m_syntax.headerSize;
    if (pos >= packet.payloadSize)
        return Refuse(packet, "aggregation packet without units");
    while (pos < packet.payloadSize) {
        if (pos + 2 > packet.payloadSize)
            return Refuse(packet, "aggregation unit size cut off");
        // The size is big-endian: bytes 01 2C announce a unit of 300 bytes.
        const std::size_t size = (packet.payload[pos] << 8) | packet.payload[pos + 1];
        pos += 2;
        // The subtraction cannot wrap, because the two size bytes were checked to lie inside the
        // payload.
        if (size < m_syntax.headerSize || size > packet.payloadSize - pos)
            return Refuse(packet, "aggregation unit size out of range");
        if (!IsSingleNalType(NalType(packet.payload + pos)))
            return Refuse(packet, "aggregation unit of a type that cannot be aggregated");
        // Units appended before a failure stay in m_unit, but OnPacket then marks it damaged, so
        // they are not delivered.
        if (!AppendNal(packet, packet.payload + pos, size))
            return false;
        pos += size;
    }
    return true;
}

bool NalRtpUnpacker::UnpackFragment(const RtpPacket& packet)
{
    const std::size_t headSize = m_syntax.headerSize + 1;
    if (packet.payloadSize <= headSize)
        return Refuse(packet, "truncated fragmentation unit");
    const uint8_t fuHeader = packet.payload[m_syntax.headerSize];
    const unsigned type = fuHeader & m_syntax.fuTypeMask;
    if ((fuHeader & FU_START) && (fuHeader & FU_END))
        return Refuse(packet, "fragmentation unit with both start and end bits");
    if (!IsSingleNalType(type))
        return Refuse(packet, "fragmentation unit of a type that cannot be fragmented");
    const uint8_t* body = packet.payload + headSize;
    const std::size_t bodySize = packet.payloadSize - headSize;
    if (fuHeader & FU_START) {
        if (m_inFragment)
            m_damaged = true;  // the previous fragmented unit never ended
        // Reserves the NAL unit header, which is not in the fragment's data, and lets the codec
        // class fill it in from the payload header and the FU type.
        m_fragment.assign(m_syntax.headerSize, 0);
        RebuildHeader(packet.payload, type, m_fragment.data());
        m_inFragment = true;
    } else if (!m_inFragment) {
        return Refuse(packet, "fragmentation unit without its start");
    }
    // Checked before the insert, so m_fragment stays bounded even if no end bit ever comes.
    if (m_fragment.size() + bodySize > MAX_UNIT_SIZE)
        return Refuse(packet, "fragmented NAL unit too large");
    m_fragment.insert(m_fragment.end(), body, body + bodySize);
    if (fuHeader & FU_END) {
        // Cleared before AppendNal, so that a marker on this packet does not make CompleteUnit
        // take the NAL unit for unfinished.
        m_inFragment = false;
        return AppendNal(packet, m_fragment.data(), m_fragment.size());
    }
    return true;
}

bool NalRtpUnpacker::AppendNal(const RtpPacket& packet, const uint8_t* nal, std::size_t size)
{
    // The 4 leaves room for the start code in front of the NAL unit.
    if (m_unit.data.size() + size + 4 > MAX_UNIT_SIZE)
        return Refuse(packet, "access unit too large");
    AppendAnnexB(m_unit.data, nal, size);
    if (IsKeyNal(NalType(nal)))
        m_unit.keyFrame = true;
    return true;
}

void NalRtpUnpacker::CompleteUnit()
{
    // A fragmented NAL unit without its end is as bad as a lost packet.
    if (m_inFragment)
        m_damaged = true;
    if (m_damaged)
        CountDropped();
    else if (!m_unit.data.empty())
        Emit(std::move(m_unit));
    // m_unit may have been moved from, so it gets a fresh value before the next packet uses it.
    m_unit = AccessUnit();
    m_haveUnit = false;
    m_damaged = false;
    m_inFragment = false;
    m_fragment.clear();
}

}  // namespace media
