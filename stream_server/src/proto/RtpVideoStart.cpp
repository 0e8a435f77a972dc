/*
 * Reads just enough of an H.264 or H.265 RTP payload to tell whether a player may start there, and
 * builds the packet of parameter sets that goes ahead of such a point. ReadVideoPayload sorts a
 * payload into fragment, aggregate or single unit and leaves the verdict on each unit type to
 * ReadUnitType. ParameterSetPacket writes the same aggregate layout that ReadVideoPayload walks.
 * No state is kept between calls.
 */
#include "proto/RtpVideoStart.h"

#include <algorithm>

#include "media/MediaHeader.h"

namespace pelliton {

namespace {
// H.264 unit types (7.4.1) and payload structures (RFC 6184 5.2).
constexpr unsigned kH264Idr = 5;
constexpr unsigned kH264Sps = 7;
constexpr unsigned kH264Pps = 8;
constexpr unsigned kH264StapA = 24;
constexpr unsigned kH264FuA = 28;
// H.265 unit types (7.4.2.2) and payload structures (RFC 7798 4.4).
constexpr unsigned kH265IrapFirst = 16;
constexpr unsigned kH265IrapLast = 23;
constexpr unsigned kH265VclLast = 31;
constexpr unsigned kH265Vps = 32;
constexpr unsigned kH265Pps = 34;
constexpr unsigned kH265Ap = 48;
constexpr unsigned kH265Fu = 49;

unsigned UnitType(NalFormat format, uint8_t first)
{
    // H.264 keeps the type in the low five bits, H.265 in bits 1 to 6: 0x65 gives 5, an IDR slice,
    // and 0x26 gives 19, within the key range 16 to 23.
    return format == NalFormat::H264 ? first & 0x1fu : (first >> 1) & 0x3fu;
}

// What one whole unit of the given type is.
VideoPayloadUnits ReadUnitType(NalFormat format, unsigned type)
{
    VideoPayloadUnits units;
    if (format == NalFormat::H264) {
        // The flags are independent: an SPS sets only startsKey, a type 1 slice only holdsPicture,
        // an IDR slice both.
        units.startsKey = type == kH264Idr || type == kH264Sps || type == kH264Pps;
        units.holdsPicture = type >= 1 && type <= kH264Idr;
    } else {
        units.startsKey = (type >= kH265IrapFirst && type <= kH265IrapLast) ||
                          (type >= kH265Vps && type <= kH265Pps);
        units.holdsPicture = type <= kH265VclLast;
    }
    return units;
}
}  // namespace

NalFormat NalFormatOf(uint32_t videoCodec)
{
    switch (videoCodec) {
        case VIDEO_LEGACY:
        case VIDEO_H264:
            return NalFormat::H264;
        case VIDEO_H265:
            return NalFormat::H265;
        default:
            return NalFormat::NONE;
    }
}

VideoPayloadUnits ReadVideoPayload(NalFormat format, const uint8_t* payload, std::size_t size)
{
    const std::size_t header = format == NalFormat::H264 ? 1 : 2;
    // Asks for one byte past the unit header, because the fragment branch reads payload[header]
    // without a check of its own.
    if (format == NalFormat::NONE || size < header + 1)
        return {};
    const unsigned type = UnitType(format, payload[0]);
    const bool aggregate = type == (format == NalFormat::H264 ? kH264StapA : kH265Ap);
    const bool fragment = type == (format == NalFormat::H264 ? kH264FuA : kH265Fu);
    if (fragment) {
        // The fragment header: start bit, then the type of the unit cut up.
        const uint8_t fuHeader = payload[header];
        const unsigned cutType = format == NalFormat::H264 ? fuHeader & 0x1fu : fuHeader & 0x3fu;
        VideoPayloadUnits units = ReadUnitType(format, cutType);
        // Every fragment repeats the type of the cut unit, but only the one with the start bit
        // begins it: FU header 0x85 starts a key picture, 0x05 merely carries more of it.
        units.startsKey = units.startsKey && (fuHeader & 0x80) != 0;
        return units;
    }
    if (!aggregate)
        return ReadUnitType(format, type);
    VideoPayloadUnits units;
    for (std::size_t at = header; at + 2 < size;) {
        // The loop condition keeps both length bytes and the unit's first byte readable. A zero or
        // overrunning length ends the walk, and what the earlier units showed still counts.
        const std::size_t length = static_cast<std::size_t>(payload[at] << 8 | payload[at + 1]);
        if (length == 0 || at + 2 + length > size)
            break;
        const VideoPayloadUnits unit = ReadUnitType(format, UnitType(format, payload[at + 2]));
        units.startsKey = units.startsKey || unit.startsKey;
        units.holdsPicture = units.holdsPicture || unit.holdsPicture;
        at += 2 + length;
    }
    return units;
}

std::vector<uint8_t> ParameterSetPacket(NalFormat format, const VideoParameterSets& sets,
                                        const media::RtpPacket& key)
{
    if (format == NalFormat::NONE || sets.sps.empty() || sets.pps.empty())
        return {};
    std::vector<uint8_t> packet;
    // The cast wraps the number: a key packet with sequence 0 is preceded by 65535.
    media::AppendRtpHeader(packet, key.payloadType, false, static_cast<uint16_t>(key.sequence - 1),
                           key.timestamp, key.ssrc);
    // The aggregation header takes the highest NRI (H.264) or the lowest layer and temporal id
    // (H.265) of its units, which parameter sets have.
    if (format == NalFormat::H264) {
        packet.push_back(
            static_cast<uint8_t>(std::max(sets.sps[0] & 0x60, sets.pps[0] & 0x60) | kH264StapA));
    } else {
        packet.push_back(static_cast<uint8_t>(kH265Ap << 1));
        packet.push_back(1);
    }
    for (const std::vector<uint8_t>* unit : {&sets.vps, &sets.sps, &sets.pps}) {
        // H.264 has no VPS, so an empty set is normal here; one above 65535 bytes cannot be
        // expressed in the 16-bit length field.
        if (unit->empty() || unit->size() > 0xffff)
            continue;
        packet.push_back(static_cast<uint8_t>(unit->size() >> 8));
        packet.push_back(static_cast<uint8_t>(unit->size()));
        packet.insert(packet.end(), unit->begin(), unit->end());
    }
    return packet;
}

}  // namespace pelliton
