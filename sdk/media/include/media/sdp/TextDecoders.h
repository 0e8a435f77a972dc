// Hexadecimal and Base64 (RFC 4648) text as the SDP format parameters carry it. Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// Decodes hexadecimal digits of the NUL-terminated `text` (blanks, tabs, CR and LF skipped; the
// first other character ends it; a final odd digit is dropped). With `out` null it only counts;
// otherwise `out` must hold that count. Returns the number of bytes.
std::size_t DecodeHex(uint8_t* out, const char* text);

// Decodes Base64 up to the first "=", the first character outside the alphabet or the end of the
// NUL-terminated `text`, writing at most `outSize` bytes. Returns the number written.
std::size_t DecodeBase64(uint8_t* out, const char* text, std::size_t outSize);

}  // namespace media
