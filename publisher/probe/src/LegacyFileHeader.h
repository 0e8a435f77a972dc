// The older 40-byte header of the recorders' files ("4ZVB", "2WVB", "4WVB", "4XVB"): its magic
// names the video coding, and it carries the picture size and the audio parameters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

// Whether the four bytes at `data` are one of the older magics.
bool IsLegacyMagic(const uint8_t* data);

// Reads the 40 bytes at `data` into the result and, with a detail, its first video and audio
// entries. With a detail the picture size must be a known one: 0 read, 0x80000001 refused.
uint32_t ReadLegacyFileHeader(const uint8_t* data, ProbeResult& result, MediaDetail* detail);

}  // namespace mediaprobe
