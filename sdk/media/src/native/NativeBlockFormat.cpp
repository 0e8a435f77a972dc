/*
 * Converts group and block headers between structs and fixed-size byte layouts, writing numbers
 * low byte first, so neither host byte order nor struct padding shows in the result. The pack
 * functions zero the whole buffer before filling it, so bytes that no field covers go out as zero.
 * The unpack functions read from the same offsets and return whether the header is acceptable.
 */
#include "media/native/NativeBlockFormat.h"

#include <cstring>

namespace media {
namespace {

void Put32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        at[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

void Put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t Get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) |
           (static_cast<uint32_t>(at[2]) << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

uint16_t Get16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | (at[1] << 8));
}

}  // namespace

void PackGroupHeader(const GroupHeader& group, uint8_t out[kGroupHeaderSize])
{
    std::memset(out, 0, kGroupHeaderSize);
    const bool video = group.type == kVideoGroup;
    Put32(out, kGroupMarker);
    Put32(out + 4, group.sequence);
    Put32(out + 8, group.presentationMs);
    Put32(out + 12, group.type);
    // Stored with a base added, which lets UnpackGroupHeader refuse any value below the base.
    Put32(out + 16, kBlockCountBase + group.blockCount);
    Put16(out + 20, video ? group.width : 0);
    Put16(out + 22, video ? group.height : 0);
    Put32(out + 24, video ? kVideoKind : kAudioKind);
    Put32(out + 28, kFrameRateBase + (video ? group.frameRate : 0));
    Put32(out + 32, group.decodeMs);
}

void PackBlockHeader(const BlockHeader& block, uint8_t out[kBlockHeaderSize])
{
    std::memset(out, 0, kBlockHeaderSize);
    Put16(out, block.type);
    Put32(out + 16, block.length);
}

bool UnpackGroupHeader(const uint8_t in[kGroupHeaderSize], GroupHeader& group)
{
    // Written before the checks, so `group` is already changed when this returns false.
    group.type = Get32(in + 12);
    const uint32_t count = Get32(in + 16);
    if (Get32(in) != kGroupMarker || (group.type != kVideoGroup && group.type != kAudioGroup) ||
        count < kBlockCountBase) {
        return false;
    }
    // Cannot wrap: counts below the base were refused above.
    group.blockCount = count - kBlockCountBase;
    const size_t limit = group.type == kVideoGroup ? kMaxVideoBlocks : kMaxAudioBlocks;
    if (group.blockCount > limit) {
        return false;
    }
    group.sequence = Get32(in + 4);
    group.presentationMs = Get32(in + 8);
    group.width = Get16(in + 20);
    group.height = Get16(in + 22);
    const uint32_t rate = Get32(in + 28);
    // A stored rate below the base reads as 0 instead of wrapping to a huge number.
    group.frameRate = rate >= kFrameRateBase ? rate - kFrameRateBase : 0;
    group.decodeMs = Get32(in + 32);
    return true;
}

bool UnpackBlockHeader(const uint8_t in[kBlockHeaderSize], BlockHeader& block)
{
    block.type = Get16(in);
    block.length = Get32(in + 16);
    // Lengths 0 to 3 are refused, though both fields are filled in by then.
    return block.length > 3;
}

size_t MaxVideoPayload(uint16_t width, uint16_t height)
{
    // One and a half bytes per pixel: 1920 x 1080 gives 3110400. Widening first keeps the product
    // out of int, which 65535 x 65535 would overflow.
    return static_cast<size_t>(width) * height * 3 / 2;
}

}  // namespace media
