/*
 * Works out where an H.264 picture stands in presentation order from its slice header. Next walks
 * the NAL units of one access unit, files each SPS by its id and each PPS with the SPS it names,
 * and stops at the first slice. ReadSlice finds the count's low bits through those two maps, and
 * OrderMsb adds the wraps counted since the last IDR. The previous reference picture's count
 * carries over between calls, so access units must come in decoding order.
 */
#include "PictureOrder.h"

#include <algorithm>
#include <vector>

#include "media/nal/NalSyntax.h"
#include "media/sdp/BitReader.h"

namespace morvex {

namespace {
constexpr uint8_t kNalSlice = 1;
constexpr uint8_t kNalIdr = 5;
constexpr uint8_t kNalSps = 7;
constexpr uint8_t kNalPps = 8;
// A slice header reaches its picture order count within these bytes (ue(v) fields of at most 32
// bits, frame_num and the count of at most 16 bits each).
constexpr std::size_t kSliceHeadBytes = 32;

// The SPS that a PPS names: its first fields.
bool ReadPpsSpsId(const uint8_t* nal, std::size_t size, uint32_t& ppsId, uint32_t& spsId)
{
    // Emulation prevention bytes have to go before any field is read, since each would shift the
    // bits after it. Clipping first avoids copying a whole unit for a few leading fields.
    const std::vector<uint8_t> rbsp =
        media::RemoveEmulationPrevention(nal, std::min(size, kSliceHeadBytes));
    media::BitReader bits(rbsp.data(), rbsp.size());
    bits.SkipBits(8);
    ppsId = bits.ReadUE();
    spsId = bits.ReadUE();
    return !bits.Failed();
}
}  // namespace

// A jump of half the range or more is taken for a wrap. With 4 bits the range is 16: from 14 to 2
// falls by 12, so the result is prevMsb + 16; from 1 to 15 rises by 14, a picture shown before the
// wrap, so prevMsb - 16. A fall of exactly 8 is a wrap, a rise of exactly 8 is not.
int64_t OrderMsb(uint32_t lsb, uint32_t prevLsb, int64_t prevMsb, uint32_t log2MaxLsb)
{
    const int64_t maxLsb = int64_t{1} << log2MaxLsb;
    if (lsb < prevLsb && prevLsb - lsb >= maxLsb / 2)
        return prevMsb + maxLsb;
    if (lsb > prevLsb && lsb - prevLsb > maxLsb / 2)
        return prevMsb - maxLsb;
    return prevMsb;
}

bool PictureOrder::ReadSlice(const uint8_t* nal, std::size_t size, uint32_t& lsb,
                             uint32_t& log2MaxLsb) const
{
    const std::vector<uint8_t> rbsp =
        media::RemoveEmulationPrevention(nal, std::min(size, kSliceHeadBytes));
    media::BitReader bits(rbsp.data(), rbsp.size());
    bits.SkipBits(8);
    bits.ReadUE();  // first_mb_in_slice
    bits.ReadUE();  // slice_type
    const auto pps = m_ppsToSps.find(bits.ReadUE());
    if (pps == m_ppsToSps.end())
        return false;
    const auto found = m_sps.find(pps->second);
    if (found == m_sps.end() || found->second.picOrderCntType != 0)
        return false;
    const media::SpsPictureOrder& sps = found->second;
    // The fields from here on are present or sized as the SPS says, so one wrong skip would
    // misread the count.
    if (sps.separateColourPlanes)
        bits.SkipBits(2);
    bits.SkipBits(sps.log2MaxFrameNum);
    if (!sps.frameMbsOnly && bits.ReadBit() != 0)
        return false;  // a field
    if ((nal[0] & 0x1F) == kNalIdr)
        bits.ReadUE();  // idr_pic_id
    lsb = bits.ReadBits(sps.log2MaxPicOrderCntLsb);
    log2MaxLsb = sps.log2MaxPicOrderCntLsb;
    return !bits.Failed();
}

std::optional<PictureOrder::Count> PictureOrder::Next(const uint8_t* annexB, std::size_t size)
{
    for (const media::NalSpan& nal : media::SplitAnnexB(annexB, size)) {
        const uint8_t type = nal.data[0] & 0x1F;
        if (type == kNalSps) {
            media::SpsPictureOrder sps;
            if (media::ParseSpsPictureOrder(nal.data, nal.size, &sps))
                m_sps[sps.spsId] = sps;
            continue;
        }
        if (type == kNalPps) {
            uint32_t ppsId = 0;
            uint32_t spsId = 0;
            if (ReadPpsSpsId(nal.data, nal.size, ppsId, spsId))
                m_ppsToSps[ppsId] = spsId;
            continue;
        }
        if ((type != kNalSlice && type != kNalIdr) || nal.size < 2)
            continue;
        // The first slice of the picture tells; the others repeat it.
        uint32_t lsb = 0;
        uint32_t log2MaxLsb = 0;
        // Giving up here leaves the carried count and the period as they were.
        if (!ReadSlice(nal.data, nal.size, lsb, log2MaxLsb))
            return std::nullopt;
        // The reset comes before OrderMsb, so that an IDR picture is measured from zero and not
        // from the period before it.
        if (type == kNalIdr) {
            m_prevMsb = 0;
            m_prevLsb = 0;
            ++m_period;
        }
        const int64_t msb = OrderMsb(lsb, m_prevLsb, m_prevMsb, log2MaxLsb);
        // Only reference pictures carry the count on.
        if ((nal.data[0] & 0x60) != 0) {
            m_prevMsb = msb;
            m_prevLsb = lsb;
        }
        // The sum may be negative for a picture shown ahead of its IDR picture; with msb 16 and
        // lsb 2 it is 18.
        return Count{msb + lsb, m_period};
    }
    return std::nullopt;
}

}  // namespace morvex
