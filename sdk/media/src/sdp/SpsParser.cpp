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

bool SkipPicOrderCount(BitReader& bits)
{
    const uint32_t type = bits.ReadUE();
    if (type == 0) {
        bits.ReadUE();
    } else if (type == 1) {
        bits.SkipBits(1);
        bits.ReadSE();
        bits.ReadSE();
        const uint32_t cycle = bits.ReadUE();
        if (cycle > MAX_REF_FRAMES_IN_POC_CYCLE)
            return false;
        for (uint32_t i = 0; i < cycle && !bits.Failed(); ++i)
            bits.ReadSE();
    } else if (type != 2) {
        return false;
    }
    return true;
}

}  // namespace

bool ParseSps(const uint8_t* nal, std::size_t length, SpsSize* size)
{
    if (size == nullptr)
        return false;
    *size = {0, 0};
    if (nal == nullptr || length < 4 || H264NalType(nal) != H264_NAL_SPS)
        return false;
    // The bits are those of the RBSP: emulation-prevention bytes would shift every field.
    const std::vector<uint8_t> rbsp = RemoveEmulationPrevention(nal, length);
    BitReader bits(rbsp.data(), rbsp.size());
    bits.SkipBits(8);
    const uint32_t profileIdc = bits.ReadBits(8);
    bits.SkipBits(16);  // constraint flags, level_idc
    bits.ReadUE();      // seq_parameter_set_id

    uint32_t chromaFormatIdc = 1;
    bool separateColourPlanes = false;
    if (HasChromaFormat(profileIdc)) {
        chromaFormatIdc = bits.ReadUE();
        if (chromaFormatIdc > 3)
            return false;
        if (chromaFormatIdc == 3)
            separateColourPlanes = bits.ReadBit() != 0;
        bits.ReadUE();  // bit depths of luma and chroma
        bits.ReadUE();
        bits.SkipBits(1);
        if (bits.ReadBit())
            SkipScalingLists(bits, chromaFormatIdc);
    }
    bits.ReadUE();  // log2_max_frame_num_minus4
    if (!SkipPicOrderCount(bits))
        return false;
    bits.ReadUE();  // max_num_ref_frames
    bits.SkipBits(1);
    const uint32_t widthInMbs = bits.ReadUE() + 1;
    const uint32_t heightInMapUnits = bits.ReadUE() + 1;
    const uint32_t frameMbsOnly = bits.ReadBit();
    if (!frameMbsOnly)
        bits.SkipBits(1);             // mb_adaptive_frame_field_flag
    bits.SkipBits(1);                 // direct_8x8_inference_flag
    uint32_t crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    if (bits.ReadBit()) {
        for (uint32_t& offset : crop)
            offset = bits.ReadUE();
    }
    if (bits.Failed() || widthInMbs > MAX_SIZE_IN_MBS || heightInMapUnits > MAX_SIZE_IN_MBS)
        return false;

    // H.264 7.4.2.1.1: a field-coded map unit is two macroblocks high; crop units follow the
    // chroma subsampling (ChromaArrayType 0 crops in luma samples).
    const uint32_t width = widthInMbs * 16;
    const uint32_t height = heightInMapUnits * 16 * (2 - frameMbsOnly);
    const bool noChroma = chromaFormatIdc == 0 || separateColourPlanes;
    const uint32_t cropUnitX = noChroma || chromaFormatIdc == 3 ? 1 : 2;
    const uint32_t cropUnitY = (noChroma || chromaFormatIdc != 1 ? 1 : 2) * (2 - frameMbsOnly);
    const uint64_t cropX = static_cast<uint64_t>(cropUnitX) * (crop[0] + uint64_t{crop[1]});
    const uint64_t cropY = static_cast<uint64_t>(cropUnitY) * (crop[2] + uint64_t{crop[3]});
    if (cropX >= width || cropY >= height)
        return false;
    size->width = width - static_cast<uint32_t>(cropX);
    size->height = height - static_cast<uint32_t>(cropY);
    return true;
}

}  // namespace media
