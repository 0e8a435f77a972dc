/*
 * Supplies the H.264 part of NalRtpPacker: it picks out the parameter sets and builds the
 * aggregation and fragment headers from the one-byte NAL header.
 */
#include "rtp/H264RtpPacker.h"

#include <algorithm>

#include "rtp/H264Nal.h"

namespace media {

H264RtpPacker::H264RtpPacker(const RtpPackerConfig& config) : NalRtpPacker(config, 1) {}

void H264RtpPacker::NoteParameterSet(const NalSpan& nal, ParameterSets& sets) const
{
    // A later parameter set replaces the stored one of its kind.
    const unsigned type = nal.data[0] & 0x1F;
    if (type == H264_NAL_SPS)
        sets.sps.assign(nal.data, nal.data + nal.size);
    else if (type == H264_NAL_PPS)
        sets.pps.assign(nal.data, nal.data + nal.size);
}

std::vector<uint8_t> H264RtpPacker::AggregationHeader(const std::vector<NalSpan>& nals) const
{
    // RFC 6184 5.7.1: F is the OR of the units' F bits, NRI their maximum.
    uint8_t f = 0;
    uint8_t nri = 0;
    for (const NalSpan& nal : nals) {
        f |= nal.data[0] & 0x80;
        nri = std::max<uint8_t>(nri, nal.data[0] & 0x60);
    }
    // An SPS (0x67) with an SEI unit (0x06) gives 0x78.
    return {static_cast<uint8_t>(f | nri | H264_STAP_A)};
}

std::vector<uint8_t> H264RtpPacker::FragmentHeader(const NalSpan& nal, bool start, bool end) const
{
    // The NAL header is split: F and NRI go into the first byte, the type into the second. An IDR
    // slice with 0x65 gives 0x7C, then 0x85 at the start, 0x05 in the middle and 0x45 at the end.
    return {static_cast<uint8_t>((nal.data[0] & 0xE0) | H264_FU_A),
            static_cast<uint8_t>((start ? 0x80 : 0) | (end ? 0x40 : 0) | (nal.data[0] & 0x1F))};
}

}  // namespace media
