// Byte-level NAL unit helpers shared by the RTP packers, the parameter-set parser, the
// recording extensions and their callers: Annex B splitting and emulation prevention
// (H.264 7.4.1, H.265 7.4.2). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct NalSpan {
    const uint8_t* data;
    std::size_t size;
};

// Whether the bytes hold their units behind start codes (program and transport streams, our
// recordings) rather than behind lengths (MP4, Matroska).
bool IsAnnexB(const uint8_t* data, std::size_t size);

// The NAL units of an Annex B byte stream, in order, without start codes and without the zero
// bytes that trail a unit. Bytes before the first start code are skipped; empty units are left out.
std::vector<NalSpan> SplitAnnexB(const uint8_t* data, std::size_t size);

// Appends 00 00 00 01 and the unit.
void AppendAnnexB(std::vector<uint8_t>& out, const uint8_t* nal, std::size_t size);

// The RBSP of an escaped unit: every 03 that follows 00 00 is dropped.
std::vector<uint8_t> RemoveEmulationPrevention(const uint8_t* data, std::size_t size);

// The escaped form of an RBSP: 03 is inserted wherever 00 00 would be followed by 00..03, and after
// a final 00 so the unit never ends in a zero byte.
std::vector<uint8_t> AddEmulationPrevention(const uint8_t* data, std::size_t size);

}  // namespace media
