#include "H265PictureOrder.h"

#include <algorithm>
#include <vector>

#include "media/nal/NalSyntax.h"
#include "media/sdp/BitReader.h"

namespace morvex {

namespace {
// Unit types (H.265 table 7-1).
constexpr unsigned kRadlN = 6;
constexpr unsigned kRaslR = 9;
constexpr unsigned kSubLayerNonReferenceLast = 14;
constexpr unsigned kBlaWLp = 16;
constexpr unsigned kIdrWRadl = 19;
constexpr unsigned kIdrNLp = 20;
constexpr unsigned kCraNut = 21;
constexpr unsigned kIrapLast = 23;
constexpr unsigned kSps = 33;
constexpr unsigned kPps = 34;
// Parameter sets and slice headers reach what is read here within these bytes.
constexpr std::size_t kHeadBytes = 128;
// The general part of profile_tier_level (7.3.3): profile 88 bits and level 8 bits; a sub-layer's
// profile and level alike.
constexpr unsigned kProfileBits = 88;
constexpr unsigned kLevelBits = 8;
constexpr unsigned kMaxLog2Lsb = 16;

unsigned UnitType(const uint8_t* nal)
{
    return (nal[0] >> 1) & 0x3fu;
}

// The escaped unit's start as bits, past its two-byte header.
struct HeadBits {
    HeadBits(const uint8_t* nal, std::size_t size)
        : rbsp(media::RemoveEmulationPrevention(nal, std::min(size, kHeadBytes))),
          bits(rbsp.data(), rbsp.size())
    {
        bits.SkipBits(16);
    }
    std::vector<uint8_t> rbsp;
    media::BitReader bits;
};
}  // namespace

void H265PictureOrder::ReadSps(const uint8_t* nal, std::size_t size)
{
    HeadBits head(nal, size);
    media::BitReader& bits = head.bits;
    bits.SkipBits(4);  // sps_video_parameter_set_id
    const uint32_t subLayers = bits.ReadBits(3);
    bits.SkipBits(1);  // sps_temporal_id_nesting_flag
    bits.SkipBits(kProfileBits + kLevelBits);
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint32_t i = 0; i < subLayers; ++i) {
        profilePresent[i] = bits.ReadBit() != 0;
        levelPresent[i] = bits.ReadBit() != 0;
    }
    if (subLayers > 0)
        bits.SkipBits(2 * (8 - subLayers));  // reserved_zero_2bits
    for (uint32_t i = 0; i < subLayers; ++i)
        bits.SkipBits((profilePresent[i] ? kProfileBits : 0) + (levelPresent[i] ? kLevelBits : 0));
    const uint32_t spsId = bits.ReadUE();
    Sps sps;
    if (bits.ReadUE() == 3)  // chroma_format_idc
        sps.separateColourPlanes = bits.ReadBit() != 0;
    bits.ReadUE();  // pic_width_in_luma_samples
    bits.ReadUE();  // pic_height_in_luma_samples
    if (bits.ReadBit() != 0) {
        for (int i = 0; i < 4; ++i)
            bits.ReadUE();  // the conformance window
    }
    bits.ReadUE();  // bit_depth_luma_minus8
    bits.ReadUE();  // bit_depth_chroma_minus8
    sps.log2MaxLsb = bits.ReadUE() + 4;
    if (!bits.Failed() && sps.log2MaxLsb <= kMaxLog2Lsb)
        m_sps[spsId] = sps;
}

void H265PictureOrder::ReadPps(const uint8_t* nal, std::size_t size)
{
    HeadBits head(nal, size);
    media::BitReader& bits = head.bits;
    const uint32_t ppsId = bits.ReadUE();
    Pps pps;
    pps.spsId = bits.ReadUE();
    bits.SkipBits(1);  // dependent_slice_segments_enabled_flag
    pps.outputFlagPresent = bits.ReadBit() != 0;
    pps.extraSliceHeaderBits = bits.ReadBits(3);
    if (!bits.Failed())
        m_pps[ppsId] = pps;
}

bool H265PictureOrder::ReadSlice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                                 uint32_t& log2MaxLsb) const
{
    const unsigned type = UnitType(nal);
    HeadBits head(nal, size);
    media::BitReader& bits = head.bits;
    bits.SkipBits(1);  // first_slice_segment_in_pic_flag
    if (type >= kBlaWLp && type <= kIrapLast)
        bits.SkipBits(1);  // no_output_of_prior_pics_flag
    const auto pps = m_pps.find(bits.ReadUE());
    if (pps == m_pps.end())
        return false;
    const auto sps = m_sps.find(pps->second.spsId);
    if (sps == m_sps.end())
        return false;
    bits.SkipBits(pps->second.extraSliceHeaderBits);
    bits.ReadUE();  // slice_type
    if (pps->second.outputFlagPresent)
        bits.SkipBits(1);  // pic_output_flag
    if (sps->second.separateColourPlanes)
        bits.SkipBits(2);  // colour_plane_id
    log2MaxLsb = sps->second.log2MaxLsb;
    lsb = type == kIdrWRadl || type == kIdrNLp ? 0 : bits.ReadBits(log2MaxLsb);
    return !bits.Failed();
}

std::optional<PictureOrder::Count> H265PictureOrder::Next(const uint8_t* annexB, std::size_t size)
{
    for (const media::NalSpan& nal : media::SplitAnnexB(annexB, size)) {
        if (nal.size < 3)
            continue;
        const unsigned type = UnitType(nal.data);
        if (type == kSps) {
            ReadSps(nal.data, nal.size);
            continue;
        }
        if (type == kPps) {
            ReadPps(nal.data, nal.size);
            continue;
        }
        // Pictures of the known kinds only; the first slice segment tells, the others repeat it.
        const bool picture = type <= kRaslR || (type >= kBlaWLp && type <= kCraNut);
        if (!picture || (nal.data[2] & 0x80) == 0)
            continue;
        uint32_t lsb = 0;
        uint32_t log2MaxLsb = 0;
        if (!ReadSlice(nal.data, nal.size, lsb, log2MaxLsb))
            return std::nullopt;
        // 8.3.1: an IDR or BLA picture, or a CRA picture that begins the stream, starts the
        // counts again; any other follows the previous picture of temporal layer 0 that is not a
        // leading or sub-layer non-reference picture.
        const bool restarts = type >= kBlaWLp && (type != kCraNut || !m_started);
        if (restarts)
            ++m_period;
        const int64_t msb = restarts ? 0 : OrderMsb(lsb, m_prevLsb, m_prevMsb, log2MaxLsb);
        m_started = true;
        const unsigned temporalId = (nal.data[1] & 7u) - 1;
        const bool leading = type >= kRadlN && type <= kRaslR;
        const bool subLayerNonReference = type <= kSubLayerNonReferenceLast && type % 2 == 0;
        if (temporalId == 0 && !leading && !subLayerNonReference) {
            m_prevMsb = msb;
            m_prevLsb = lsb;
        }
        return PictureOrder::Count{msb + lsb, m_period, 1};
    }
    return std::nullopt;
}

}  // namespace morvex
