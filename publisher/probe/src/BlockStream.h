// The recorders' native block stream ("TOV"): groups of a 48-byte group header and up to three
// video or six audio blocks, each a 20-byte block header and its payload (little-endian). The
// probe reads only what tells the codecs apart: group and block types, picture size, frame
// rate, payload lengths and the first bytes of a payload. Time stamps are not read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "probe/ProbeRecords.h"

namespace mediaprobe {

constexpr std::size_t kGroupHeaderSize = 48;
constexpr std::size_t kBlockHeaderSize = 20;

// Walks `length` bytes of block stream into `found`, whose codes start at 0, and with a detail
// takes the picture size and frame rate of its video groups. Bad headers make the walk resume at
// the next group marker. True when it found a video or an audio code.
bool WalkBlockStream(const uint8_t* data, std::size_t length, ProbeResult& found,
                     MediaDetail* detail);

}  // namespace mediaprobe
