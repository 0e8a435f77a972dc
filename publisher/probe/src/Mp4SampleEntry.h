// The first sample entry of an MP4 sample description ("stsd"): its format names the codec, and its
// fixed fields give the picture size or the audio parameters. Shared by the file and buffer walks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

// Bytes of a sample entry, from its size field, that a known format needs (up to the sample rate
// or the picture height).
constexpr std::size_t kSampleEntryFields = 36;

// Whether the format at `entry + 4` is one the probe knows.
bool IsKnownSampleFormat(const uint8_t* entry);

// Applies the entry (at least kSampleEntryFields bytes when its format is known) to the result
// and, when given, the detail. An unknown format changes nothing but the detail's system format.
void ApplySampleEntry(const uint8_t* entry, ProbeResult* result, MediaDetail* detail);

// Reads an "mdhd" body (from its version byte) of `length` bytes, versions 0 and 1. False when
// it is too short for its version.
bool ReadMediaHeaderDuration(const uint8_t* body, std::size_t length, uint32_t& timescale,
                             uint64_t& duration);

}  // namespace mediaprobe
