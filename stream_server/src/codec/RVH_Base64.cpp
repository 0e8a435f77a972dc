/*
 * Encodes bytes as base64 text, packing up to three at a time into a 24-bit group and cutting it
 * into four 6-bit indices.
 */
#include "codec/RVH_Base64.h"

namespace pelliton {

std::string RVH_Base64Encode(int length, const uint8_t* data)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    if (data == nullptr || length <= 0)
        return text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve(static_cast<size_t>((length + 2) / 3 * 4));
    for (int i = 0; i < length; i += 3) {
        const int left = length - i;
        const uint32_t group = (static_cast<uint32_t>(data[i]) << 16) |
                               (left > 1 ? static_cast<uint32_t>(data[i + 1]) << 8 : 0) |
                               (left > 2 ? static_cast<uint32_t>(data[i + 2]) : 0);
        text += kAlphabet[(group >> 18) & 63];
        text += kAlphabet[(group >> 12) & 63];
        // Padding replaces characters that carry no input bits: the single byte 0x4D becomes
        // "TQ==".
        text += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        text += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return text;
}

}  // namespace pelliton
