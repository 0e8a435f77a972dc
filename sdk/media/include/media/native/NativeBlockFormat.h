// The recorders' native block stream ("TOV"): groups of up to 3 video or 6 audio blocks, each
// group behind a 48-byte header and each block behind a 20-byte header, little-endian. The group
// fields the recorders leave open carry our time stamps (docs/formats.md). Pure functions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

constexpr size_t kGroupHeaderSize = 48;
constexpr size_t kBlockHeaderSize = 20;
constexpr uint32_t kGroupMarker = 1;
constexpr uint32_t kVideoGroup = 0x1000;
constexpr uint32_t kAudioGroup = 0x1001;
constexpr uint32_t kBlockCountBase = 0x1000;
constexpr uint32_t kFrameRateBase = 0x1000;
constexpr uint32_t kVideoKind = 0x1001;
constexpr uint32_t kAudioKind = 0x2001;
constexpr size_t kMaxVideoBlocks = 3;
constexpr size_t kMaxAudioBlocks = 6;
constexpr size_t kMaxAudioPayload = 1024;
// G.711 and G.722 go in 640-byte frames: 80 ms at 8000 bytes a second.
constexpr size_t kAudioFrameBytes = 640;

enum BlockType : uint16_t {
    BLOCK_AUDIO = 0x1001,
    BLOCK_VIDEO_KEY = 0x1003,
    BLOCK_VIDEO = 0x1004,
};

struct GroupHeader {
    uint32_t sequence = 0;
    uint32_t presentationMs = 0;
    uint32_t type = kVideoGroup;
    uint32_t blockCount = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t frameRate = 0;
    uint32_t decodeMs = 0;
};

struct BlockHeader {
    uint16_t type = BLOCK_VIDEO;
    uint32_t length = 0;
};

void PackGroupHeader(const GroupHeader& group, uint8_t out[kGroupHeaderSize]);
void PackBlockHeader(const BlockHeader& block, uint8_t out[kBlockHeaderSize]);
// False for bytes that are not a group header of ours or the recorders' (marker, type, count).
bool UnpackGroupHeader(const uint8_t in[kGroupHeaderSize], GroupHeader& group);
bool UnpackBlockHeader(const uint8_t in[kBlockHeaderSize], BlockHeader& block);
// The most payload bytes one video block of a picture of this size may carry.
size_t MaxVideoPayload(uint16_t width, uint16_t height);

}  // namespace media
