#include "media/nal/PictureOrder.h"

#include <algorithm>
#include <vector>

#include "media/nal/NalSyntax.h"
#include "media/sdp/BitReader.h"

namespace media {

namespace {
// H.264 unit types.
constexpr uint8_t kH264Slice = 1;
constexpr uint8_t kH264Idr = 5;
constexpr uint8_t kH264Sps = 7;
constexpr uint8_t kH264Pps = 8;
// An H.264 slice header reaches its picture order count within these bytes (ue(v) fields of at
// most 32 bits, frame_num and the count of at most 16 bits each).
constexpr std::size_t kH264SliceHeadBytes = 32;

// H.265 unit types (H.265 table 7-1).
constexpr unsigned kRadlN = 6;
constexpr unsigned kRaslR = 9;
constexpr unsigned kSubLayerNonReferenceLast = 14;
constexpr unsigned kBlaWLp = 16;
constexpr unsigned kIdrWRadl = 19;
constexpr unsigned kIdrNLp = 20;
constexpr unsigned kCraNut = 21;
constexpr unsigned kIrapLast = 23;
constexpr unsigned kH265Sps = 33;
constexpr unsigned kH265Pps = 34;
// H.265 parameter sets and slice headers reach what is read here within these bytes.
constexpr std::size_t kH265HeadBytes = 128;
// The general part of profile_tier_level (7.3.3): profile 88 bits and level 8 bits; a sub-layer's
// profile and level alike.
constexpr unsigned kProfileBits = 88;
constexpr unsigned kLevelBits = 8;
constexpr unsigned kMaxLog2Lsb = 16;

unsigned H265UnitType(const uint8_t* nal)
{
    return (nal[0] >> 1) & 0x3fu;
}

// The escaped unit's start as bits, past its header of `headerBytes`.
struct HeadBits {
    HeadBits(const uint8_t* nal, std::size_t size, std::size_t limit, unsigned headerBytes)
        : rbsp(RemoveEmulationPrevention(nal, std::min(size, limit))),
          bits(rbsp.data(), rbsp.size())
    {
        bits.SkipBits(8 * headerBytes);
    }
    std::vector<uint8_t> rbsp;
    BitReader bits;
};

// The SPS that an H.264 PPS names: its first fields.
bool ReadPpsSpsId(const uint8_t* nal, std::size_t size, uint32_t& ppsId, uint32_t& spsId)
{
    HeadBits head(nal, size, kH264SliceHeadBytes, 1);
    ppsId = head.bits.ReadUE();
    spsId = head.bits.ReadUE();
    return !head.bits.Failed();
}

// The most significant part of a count from its least significant part and those of the picture
// it follows (H.264 8.2.1.1, H.265 8.3.1): it follows the least significant part's wraps.
int64_t OrderMsb(uint32_t lsb, uint32_t prevLsb, int64_t prevMsb, uint32_t log2MaxLsb)
{
    const int64_t maxLsb = int64_t{1} << log2MaxLsb;
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
        return prevMsb + maxLsb;
    if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
        return prevMsb - maxLsb;
    return prevMsb;
}
}  // namespace

std::optional<PictureOrder::Count> PictureOrder::Next(const uint8_t* annexB, std::size_t size)
{
    return m_codec == NalCodec::H264 ? NextH264(annexB, size) : NextH265(annexB, size);
}

int64_t PictureOrder::Follow(uint32_t lsb, uint32_t log2MaxLsb, bool carries)
{
    const int64_t msb = OrderMsb(lsb, m_prevLsb, m_prevMsb, log2MaxLsb);
    if (carries) {
        m_prevMsb = msb;
        m_prevLsb = lsb;
    }
    return msb;
}

bool PictureOrder::ReadH264Slice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                                 uint32_t& log2MaxLsb) const
{
    HeadBits head(nal, size, kH264SliceHeadBytes, 1);
    BitReader& bits = head.bits;
    bits.ReadUE();  // first_mb_in_slice
    bits.ReadUE();  // slice_type
    const auto pps = m_h264PpsToSps.find(bits.ReadUE());
    if (pps == m_h264PpsToSps.end())
        return false;
    const auto found = m_h264Sps.find(pps->second);
    if (found == m_h264Sps.end() || found->second.picOrderCntType != 0)
        return false;
    const SpsPictureOrder& sps = found->second;
    if (sps.separateColourPlanes)
        bits.SkipBits(2);
    bits.SkipBits(sps.log2MaxFrameNum);
    if (!sps.frameMbsOnly && bits.ReadBit() != 0)
        return false;  // a field
    if ((nal[0] & 0x1F) == kH264Idr)
        bits.ReadUE();  // idr_pic_id
    lsb = bits.ReadBits(sps.log2MaxPicOrderCntLsb);
    log2MaxLsb = sps.log2MaxPicOrderCntLsb;
    return !bits.Failed();
}

std::optional<PictureOrder::Count> PictureOrder::NextH264(const uint8_t* annexB, std::size_t size)
{
    for (const NalSpan& nal : SplitAnnexB(annexB, size)) {
        const uint8_t type = nal.data[0] & 0x1F;
        if (type == kH264Sps) {
            SpsPictureOrder sps;
            if (ParseSpsPictureOrder(nal.data, nal.size, &sps))
                m_h264Sps[sps.spsId] = sps;
            continue;
        }
        if (type == kH264Pps) {
            uint32_t ppsId = 0;
            uint32_t spsId = 0;
            if (ReadPpsSpsId(nal.data, nal.size, ppsId, spsId))
                m_h264PpsToSps[ppsId] = spsId;
            continue;
        }
        if ((type != kH264Slice && type != kH264Idr) || nal.size < 2)
            continue;
        // The first slice of the picture tells; the others repeat it.
        uint32_t lsb = 0;
        uint32_t log2MaxLsb = 0;
        if (!ReadH264Slice(nal.data, nal.size, lsb, log2MaxLsb))
            return std::nullopt;
        if (type == kH264Idr) {
            m_prevMsb = 0;
            m_prevLsb = 0;
            ++m_period;
        }
        // Only reference pictures carry the count on.
        const int64_t msb = Follow(lsb, log2MaxLsb, (nal.data[0] & 0x60) != 0);
        return Count{msb + lsb, m_period, 2};
    }
    return std::nullopt;
}

void PictureOrder::ReadH265Sps(const uint8_t* nal, std::size_t size)
{
    HeadBits head(nal, size, kH265HeadBytes, 2);
    BitReader& bits = head.bits;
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
    H265Sps sps;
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
        m_h265Sps[spsId] = sps;
}

void PictureOrder::ReadH265Pps(const uint8_t* nal, std::size_t size)
{
    HeadBits head(nal, size, kH265HeadBytes, 2);
    BitReader& bits = head.bits;
    const uint32_t ppsId = bits.ReadUE();
    H265Pps pps;
    pps.spsId = bits.ReadUE();
    bits.SkipBits(1);  // dependent_slice_segments_enabled_flag
    pps.outputFlagPresent = bits.ReadBit() != 0;
    pps.extraSliceHeaderBits = bits.ReadBits(3);
    if (!bits.Failed())
        m_h265Pps[ppsId] = pps;
}

bool PictureOrder::ReadH265Slice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                                 uint32_t& log2MaxLsb) const
{
    const unsigned type = H265UnitType(nal);
    HeadBits head(nal, size, kH265HeadBytes, 2);
    BitReader& bits = head.bits;
    bits.SkipBits(1);  // first_slice_segment_in_pic_flag
    if (type >= kBlaWLp && type <= kIrapLast)
        bits.SkipBits(1);  // no_output_of_prior_pics_flag
    const auto pps = m_h265Pps.find(bits.ReadUE());
    if (pps == m_h265Pps.end())
        return false;
    const auto sps = m_h265Sps.find(pps->second.spsId);
    if (sps == m_h265Sps.end())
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

std::optional<PictureOrder::Count> PictureOrder::NextH265(const uint8_t* annexB, std::size_t size)
{
    for (const NalSpan& nal : SplitAnnexB(annexB, size)) {
        if (nal.size < 3)
            continue;
        const unsigned type = H265UnitType(nal.data);
        if (type == kH265Sps) {
            ReadH265Sps(nal.data, nal.size);
            continue;
        }
        if (type == kH265Pps) {
            ReadH265Pps(nal.data, nal.size);
            continue;
        }
        // Pictures of the known kinds only; the first slice segment tells, the others repeat it.
        const bool picture = type <= kRaslR || (type >= kBlaWLp && type <= kCraNut);
        if (!picture || (nal.data[2] & 0x80) == 0)
            continue;
        uint32_t lsb = 0;
        uint32_t log2MaxLsb = 0;
        if (!ReadH265Slice(nal.data, nal.size, lsb, log2MaxLsb))
            return std::nullopt;
        // 8.3.1: an IDR or BLA picture, or a CRA picture that begins the stream, starts the
        // counts again; any other follows the previous picture of temporal layer 0 that is not a
        // leading or sub-layer non-reference picture.
        const bool restarts = type >= kBlaWLp && (type != kCraNut || !m_started);
        if (restarts) {
            ++m_period;
            m_prevMsb = 0;
            m_prevLsb = lsb;
        }
        m_started = true;
        const unsigned temporalId = (nal.data[1] & 7u) - 1;
        const bool leading = type >= kRadlN && type <= kRaslR;
        const bool subLayerNonReference = type <= kSubLayerNonReferenceLast && type % 2 == 0;
        const int64_t msb =
            Follow(lsb, log2MaxLsb, temporalId == 0 && !leading && !subLayerNonReference);
        return Count{msb + lsb, m_period, 1};
    }
    return std::nullopt;
}

}  // namespace media
