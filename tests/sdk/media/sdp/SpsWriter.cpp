/*
 * Builds H.264 sequence parameter sets from chosen field values, and base64 text to carry them in
 * a description. WriteSps puts the syntax elements into a BitWriter in the order the standard
 * fixes, since a reader finds each one only by having read those before it. Finish then closes and
 * escapes the bits.
 */
#include "sdp/SpsWriter.h"

#include "media/nal/NalSyntax.h"

namespace sdptest {

// Adds the stop bit and zero padding up to a whole byte. Escaping comes last because it has to see
// the final bytes. The padding stays in the writer, so call this once, at the end.
std::vector<uint8_t> BitWriter::Finish()
{
    Bit(1);
    while (m_count % 8 != 0)
        Bit(0);
    return media::AddEmulationPrevention(m_bytes.data(), m_bytes.size());
}

std::vector<uint8_t> WriteSps(const SpsFields& fields)
{
    BitWriter w;
    w.Bits(0x67, 8);
    w.Bits(fields.profileIdc, 8);
    w.Bits(0, 8);
    w.Bits(fields.levelIdc, 8);
    w.UE(fields.spsId);
    if (fields.profileIdc == 100) {
        w.UE(1);  // 4:2:0
        w.UE(0);  // bit depths
        w.UE(0);
        w.Bits(0, 1);
        w.Bits(0, 1);  // no scaling matrix
    }
    w.UE(0);  // log2_max_frame_num_minus4
    w.UE(fields.pocType);
    if (fields.pocType == 0) {
        w.UE(0);
    } else if (fields.pocType == 1) {
        w.Bits(0, 1);
        w.UE(0);
        w.UE(0);
        w.UE(fields.pocCycle);
        // The cap bounds the output for huge counts, yet a cycle of 256 still gets all its
        // offsets, so a reader must refuse it for the count and not for missing data.
        for (uint32_t i = 0; i < fields.pocCycle && i < 300; ++i)
            w.UE(0);
    }
    w.UE(1);  // max_num_ref_frames
    w.Bits(0, 1);
    // Stored minus one, so both sizes must be at least 1.
    w.UE(fields.widthInMbs - 1);
    w.UE(fields.heightInMapUnits - 1);
    w.Bits(fields.frameMbsOnly, 1);
    if (!fields.frameMbsOnly)
        w.Bits(0, 1);
    w.Bits(1, 1);  // direct_8x8_inference_flag
    const bool cropping = fields.crop[0] || fields.crop[1] || fields.crop[2] || fields.crop[3];
    w.Bits(cropping, 1);
    if (cropping) {
        for (uint32_t offset : fields.crop)
            w.UE(offset);
    }
    w.Bits(0, 1);  // no VUI
    return w.Finish();
}

std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Takes three bytes as 24 bits and cuts them into four characters. One leftover byte gives two
    // characters and "==", two give three and "=".
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = bytes[i] << 16;
        if (i + 1 < bytes.size())
            group |= bytes[i + 1] << 8;
        if (i + 2 < bytes.size())
            group |= bytes[i + 2];
        text += alphabet[(group >> 18) & 63];
        text += alphabet[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? alphabet[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace sdptest
