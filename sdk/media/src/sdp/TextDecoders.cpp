/*
 * Turns hex and base64 text into bytes. Both decoders walk the string once, map characters through
 * a helper that gives -1 outside its alphabet, and stop there, keeping what was decoded so far.
 */
#include "media/sdp/TextDecoders.h"

namespace media {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

std::size_t DecodeHex(uint8_t* out, const char* text)
{
    std::size_t count = 0;
    // -1 means no digit is pending; an odd last digit yields no byte, so "4A7" gives only 0x4A.
    int high = -1;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            continue;
        const int digit = HexValue(*p);
        if (digit < 0)
            break;
        if (high < 0) {
            high = digit;
            continue;
        }
        // A null `out` only counts the bytes; otherwise it needs room for one byte per digit pair.
        if (out != nullptr)
            out[count] = static_cast<uint8_t>((high << 4) | digit);
        ++count;
        high = -1;
    }
    return count;
}

std::size_t DecodeBase64(uint8_t* out, const char* text, std::size_t outSize)
{
    std::size_t count = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char* p = text; p != nullptr && *p != '\0' && *p != '='; ++p) {
        const int value = Base64Value(*p);
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            if (count < outSize && out != nullptr)
                out[count++] = static_cast<uint8_t>(bits >> bitCount);
            // Keeps only the bits not yet written: "TW" makes 1238 in 12 bits, giving 77 ('M') and
            // leaving 6 in four bits.
            bits &= (1u << bitCount) - 1;
        }
    }
    return count;
}

}  // namespace media
