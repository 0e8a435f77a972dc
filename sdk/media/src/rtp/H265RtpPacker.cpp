/*
 * Supplies the H.265 part of NalRtpPacker: it stores the latest VPS, SPS and PPS, and builds the
 * aggregation and fragment headers from the two-byte NAL header.
 */
#include "rtp/H265RtpPacker.h"

#include <algorithm>

#include "rtp/H265Nal.h"

namespace media {

H265RtpPacker::H265RtpPacker(const RtpPackerConfig& config) : NalRtpPacker(config, 2) {}

void H265RtpPacker::NoteParameterSet(const NalSpan& nal, ParameterSets& sets) const
{
    switch (H265NalType(nal.data)) {
        case H265_NAL_VPS:
            sets.vps.assign(nal.data, nal.data + nal.size);
            break;
        case H265_NAL_SPS:
            sets.sps.assign(nal.data, nal.data + nal.size);
            break;
        case H265_NAL_PPS:
            sets.pps.assign(nal.data, nal.data + nal.size);
            break;
        default:
            break;
    }
}

std::vector<uint8_t> H265RtpPacker::AggregationHeader(const std::vector<NalSpan>& nals) const
{
    // RFC 7798 4.4.2: F is the OR of the units' F bits, LayerId and TID their minimum.
    uint8_t f = 0;
    // Both minimums start at the largest value their 6 and 3 bits can hold, so the first unit sets
    // them.
    uint8_t layerId = 0x3F;
    uint8_t tid = 7;
    for (const NalSpan& nal : nals) {
        f |= nal.data[0] & 0x80;
        // LayerId straddles the bytes: its top bit is the lowest of the first byte, the other five
        // lead the second.
        layerId = std::min<uint8_t>(layerId, ((nal.data[0] & 1) << 5) | (nal.data[1] >> 3));
        tid = std::min<uint8_t>(tid, nal.data[1] & 7);
    }
    // Units of layer 0 with TID 1 give 0x60, 0x01.
    return {static_cast<uint8_t>(f | (H265_AP << 1) | (layerId >> 5)),
            static_cast<uint8_t>(((layerId & 0x1F) << 3) | tid)};
}

std::vector<uint8_t> H265RtpPacker::FragmentHeader(const NalSpan& nal, bool start, bool end) const
{
    // Only the type in the first byte is replaced, keeping F and the top LayerId bit; the real
    // type moves to the third byte. A unit starting 0x26, 0x01 (type 19) gives 0x62, 0x01, then
    // 0x93 for its first fragment and 0x53 for its last.
    return {static_cast<uint8_t>((nal.data[0] & 0x81) | (H265_FU << 1)), nal.data[1],
            static_cast<uint8_t>((start ? 0x80 : 0) | (end ? 0x40 : 0) | H265NalType(nal.data))};
}

}  // namespace media
