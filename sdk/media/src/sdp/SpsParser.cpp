#include "media/sdp/SpsParser.h"

#include <vector>

#include "media/nal/NalSyntax.h"
#include "media/sdp/BitReader.h"
#include "rtp/H264Nal.h"

namespace media {
namespace {

// Beyond what any level allows (H.264 A.3: at most 139264 macroblocks per frame); bounds the
// arithmetic below.
constexpr uint32_t MAX_SIZE_IN_MBS = 1024;
// Longest pic_order_cnt_type 1 cycle a decoder accepts (H.264 7.4.2.1.1: 0..255).
constexpr uint32_t MAX_REF_FRAMES_IN_POC_CYCLE = 255;

bool HasChromaFormat(uint32_t profileIdc)
{
    switch (profileIdc) {
        case 100:
        case 110:
        case 122:
        case 244:
        case 44:
        case 83:
        case 86:
        case 118:
        case 128:
            return true;
        default:
            return false;
    }
}

void SkipScalingLists(BitReader& bits, uint32_t chromaFormatIdc)
{
    const int lists = chromaFormatIdc == 3 ? 12 : 8;
    for (int i = 0; i < lists && !bits.Failed(); ++i) {
        if (!bits.ReadBit())
            continue;
        const int entries = i < 6 ? 16 : 64;
        int last = 8;
        int next = 8;
        for (int j = 0; j < entries && !bits.Failed(); ++j) {
            if (next != 0)
                next = (last + bits.ReadSE() % 256 + 512) % 256;
            if (next != 0)
                last = next;
        }
    }
}

bool ReadPicOrderCount(BitReader& bits, SpsPictureOrder& order)
{
    order.picOrderCntType = bits.ReadUE();
    if (order.picOrderCntType == 0) {
        order.log2MaxPicOrderCntLsb = bits.ReadUE() + 4;
    } else if (order.picOrderCntType == 1) {
        bits.SkipBits(1);
        bits.ReadSE();
        bits.ReadSE();
        const uint32_t cycle = bits.ReadUE();
        if (cycle > MAX_REF_FRAMES_IN_POC_CYCLE)
            return false;
        for (uint32_t i = 0; i < cycle && !bits.Failed(); ++i)
            bits.ReadSE();
    } else if (order.picOrderCntType != 2) {
        return false;
    }
    return true;
}

// An SPS up to and including its frame_mbs_only_flag.
struct SpsHead {
    SpsPictureOrder order;
    uint32_t chromaFormatIdc = 1;
    uint32_t widthInMbs = 0;
    uint32_t heightInMapUnits = 0;
};

bool ReadSpsHead(BitReader& bits, SpsHead& head)
{
    SpsPictureOrder& order = head.order;
    bits.SkipBits(8);
    const uint32_t profileIdc = bits.ReadBits(8);
    bits.SkipBits(16);  // constraint flags, level_idc
    order.spsId = bits.ReadUE();
    if (HasChromaFormat(profileIdc)) {
        head.chromaFormatIdc = bits.ReadUE();
        if (head.chromaFormatIdc > 3)
            return false;
        if (head.chromaFormatIdc == 3)
            order.separateColourPlanes = bits.ReadBit() != 0;
        bits.ReadUE();  // bit depths of luma and chroma
        bits.ReadUE();
        bits.SkipBits(1);
        if (bits.ReadBit())
            SkipScalingLists(bits, head.chromaFormatIdc);
    }
    order.log2MaxFrameNum = bits.ReadUE() + 4;
    if (!ReadPicOrderCount(bits, order))
        return false;
    bits.ReadUE();  // max_num_ref_frames
    bits.SkipBits(1);
    head.widthInMbs = bits.ReadUE() + 1;
    head.heightInMapUnits = bits.ReadUE() + 1;
    order.frameMbsOnly = bits.ReadBit() != 0;
    return !bits.Failed();
}

// Reads one escaped SPS NAL unit up to its frame_mbs_only_flag into `head`, then lets `tail` read
// on; false when it is not an SPS or either part fails.
template <typename Tail>
bool ReadSps(const uint8_t* nal, std::size_t length, SpsHead& head, Tail tail)
{
    if (nal == nullptr || length < 4 || H264NalType(nal) != H264_NAL_SPS)
        return false;
    // The bits are those of the RBSP: emulation-prevention bytes would shift every field.
    const std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal, length);
    BitReader bits(rbsp.data(), rbsp.size());
    return ReadSpsHead(bits, head) && tail(bits);
}

}  // namespace

bool ParseSps(const uint8_t* nal, std::size_t length, SpsSize* size)
{
    if (size == nullptr)
        return false;
    *size = {0, 0};
    SpsHead head;
    return ReadSps(nal, length, head, [&](BitReader& bits) {
        const uint32_t frameMbsOnly = head.order.frameMbsOnly ? 1 : 0;
        if (!frameMbsOnly)
            bits.SkipBits(1);             // mb_adaptive_frame_field_flag
        bits.SkipBits(1);                 // direct_8x8_inference_flag
        uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
        if (bits.ReadBit()) {
            for (uint32_t& offset : crop)
                offset = bits.ReadUE();
        }
        if (bits.Failed() || head.widthInMbs > MAX_SIZE_IN_MBS ||
            head.heightInMapUnits > MAX_SIZE_IN_MBS)
            return false;

        // H.264 7.4.2.1.1: a field-coded map unit is two macroblocks high; crop units follow the
        // chroma subsampling (ChromaArrayType 0 crops in luma samples).
        const uint32_t chromaFormatIdc = head.chromaFormatIdc;
        const uint32_t width = head.widthInMbs * 16;
        const uint32_t height = head.heightInMapUnits * 16 * (2 - frameMbsOnly);
        const bool noChroma = chromaFormatIdc == 0 || head.order.separateColourPlanes;
        const uint32_t cropUnitX = noChroma || chromaFormatIdc == 3 ? 1 : 2;
        const uint32_t cropUnitY = (noChroma || chromaFormatIdc != 1 ? 1 : 2) * (2 - frameMbsOnly);
        const uint64_t cropX = static_cast<uint64_t>(cropUnitX) * (crop[0] + uint64_t{crop[1]});
        const uint64_t cropY = static_cast<uint64_t>(cropUnitY) * (crop[2] + uint64_t{crop[3]});
        if (cropX >= width || cropY >= height)
            return false;
        size->width = width - static_cast<uint32_t>(cropX);
        size->height = height - static_cast<uint32_t>(cropY);
        return true;
    });
}

bool ParseSpsPictureOrder(const uint8_t* nal, std::size_t length, SpsPictureOrder* order)
{
    SpsHead head;
    if (order == nullptr || !ReadSps(nal, length, head, [](BitReader&) { return true; }))
        return false;
    *order = head.order;
    return true;
}

}  // namespace media
