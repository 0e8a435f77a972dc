/*
 * Decides from a packet's bytes whether decoding can begin at it. For H.264 and H.265 it walks the
 * packet's units, split by start codes or by length fields as the configuration record tells, and
 * looks for one clean unit type. For other codecs the descriptor's intra-only property decides.
 * Nothing is kept between calls.
 */
#include "decode/CleanStart.h"

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "media/nal/NalSyntax.h"

namespace kinetra {
namespace {

// H.264 7.4.1.2.4: an IDR slice; H.265 7.4.2.2: BLA_W_LP (16) to IDR_N_LP (20).
bool IsCleanNal(AVCodecID codec, uint8_t header)
{
    // The type sits in the low five bits for H.264 (0x65 gives 5) and in bits 1 to 6 for H.265
    // (0x26 gives 19).
    if (codec == AV_CODEC_ID_H264) {
        return (header & 0x1f) == 5;
    }
    const unsigned type = (header >> 1) & 0x3f;
    return type >= 16 && type <= 20;
}

// The size of the length before each unit, from an MP4-style configuration record (avcC, hvcC;
// ISO/IEC 14496-15); 0 when the units come behind start codes.
std::size_t LengthSize(const AVCodecParameters& codec)
{
    const uint8_t* record = codec.extradata;
    const int size = codec.extradata_size;
    if (record == nullptr || size < 1 || record[0] != 1) {
        return 0;
    }
    if (codec.codec_id == AV_CODEC_ID_H264) {
        // The low two bits store the size minus one, so 0xff means four-byte lengths.
        return size > 4 ? (record[4] & 3u) + 1 : 0;
    }
    return size > 21 ? (record[21] & 3u) + 1 : 0;
}

bool HasCleanNal(const AVCodecParameters& codec, const uint8_t* data, std::size_t size)
{
    const std::size_t lengthSize = LengthSize(codec);
    if (lengthSize == 0) {
        for (const media::NalSpan& nal : media::SplitAnnexB(data, size)) {
            if (IsCleanNal(codec.codec_id, nal.data[0])) {
                return true;
            }
        }
        return false;
    }
    // The strict bound leaves at least one byte behind the length, so the subtraction below can't
    // wrap.
    for (std::size_t at = 0; at + lengthSize < size;) {
        std::size_t length = 0;
        for (std::size_t i = 0; i < lengthSize; ++i) {
            // Lengths are big-endian: 00 00 01 02 gives 258.
            length = (length << 8) | data[at + i];
        }
        at += lengthSize;
        // An empty or overlong unit ends the search, as the next unit can't be located reliably.
        if (length == 0 || length > size - at) {
            return false;
        }
        if (IsCleanNal(codec.codec_id, data[at])) {
            return true;
        }
        at += length;
    }
    return false;
}

}  // namespace

bool StartsClean(const AVCodecParameters& codec, const AVPacket& packet)
{
    if (packet.data == nullptr || packet.size <= 0) {
        return false;
    }
    if (codec.codec_id == AV_CODEC_ID_H264 || codec.codec_id == AV_CODEC_ID_HEVC) {
        return HasCleanNal(codec, packet.data, static_cast<std::size_t>(packet.size));
    }
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec.codec_id);
    return descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
}

}  // namespace kinetra
