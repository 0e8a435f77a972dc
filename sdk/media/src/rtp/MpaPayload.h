// What the MPEG audio packer and unpacker share (RFC 2250 3.5).
#pragma once

#include <cstddef>

namespace media {

// Two bytes that must be zero, then the 16-bit offset of the payload within its unit.
constexpr std::size_t MPA_HEADER_SIZE = 4;
constexpr std::size_t MPA_MAX_UNIT_SIZE = 0xFFFF;

}  // namespace media
