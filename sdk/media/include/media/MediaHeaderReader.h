// Reads a media header from outside bytes (a file's start, a stream's first block).
// Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/MediaHeader.h"

namespace media {

// Fills `out` from the first 40 bytes of `data`. Refuses (false, `out` untouched) input shorter than
// 40 bytes or one that does not start with "QXVB"; version and reserved bytes are not checked, and
// codes outside the known tables are kept as they stand. Older 40-byte layouts are the probe's.
bool ReadMediaHeader(const uint8_t* data, std::size_t size, MediaHeader& out);

// The 40-byte little-endian image of `header`.
void WriteMediaHeader(const MediaHeader& header, uint8_t out[MEDIA_HEADER_SIZE]);

}  // namespace media
