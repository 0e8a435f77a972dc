/*
 * Walks a stream of groups, each a header followed by its blocks, to learn the video and audio
 * codecs. Each block is checked against its group's header; the first video frame's leading bytes
 * then give the video code, and an audio frame's length gives the audio code. After a bad group or
 * block header the walk searches for the next group marker and goes on from there. Findings add up
 * in the caller's ProbeResult, and a codec that is already nonzero is kept, so a fresh probe needs
 * those fields zeroed first.
 */
#include "BlockStream.h"

#include "Bytes.h"
#include "media/MediaHeader.h"

namespace mediaprobe {
namespace {

constexpr uint32_t kGroupVideo = 0x1000;
constexpr uint32_t kGroupAudio = 0x1001;
// Block counts and the frame rate are stored with this base added: a count of 0x1003 means 3
// blocks, a rate of 0x1019 means 25.
constexpr uint32_t kCountBase = 0x1000;
// The value 1 in little-endian order, the same first field ReadGroupHeader demands, so the search
// stops only at places where a header could begin.
constexpr uint8_t kGroupMarker[] = {0x01, 0x00, 0x00, 0x00};

struct Group {
    uint32_t type = 0;
    uint32_t blocks = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

bool IsGroupFormat(uint32_t value)
{
    if (value >= 0x1001 && value <= 0x1007)
        return true;
    return value == 0x2001 || value == 0x3001 || value == 0x4001 || value == 0x5001 ||
           value == 0x6001;
}

bool ReadGroupHeader(const uint8_t* p, Group& group)
{
    if (Le32(p) != 1)
        return false;
    group.type = Le32(p + 12);
    const uint32_t count = Le32(p + 16);
    // Zero marks an unknown group type and rejects it. Testing the count against the base before
    // subtracting keeps `blocks` from wrapping round.
    const uint32_t maxBlocks = group.type == kGroupVideo ? 3 : group.type == kGroupAudio ? 6 : 0;
    if (maxBlocks == 0 || count < kCountBase || count > kCountBase + maxBlocks)
        return false;
    group.blocks = count - kCountBase;
    group.width = Le16(p + 20);
    group.height = Le16(p + 22);
    if (!IsGroupFormat(Le32(p + 24)))
        return false;
    if (group.type == kGroupVideo &&
        (group.width < 96 || group.width > 2560 || group.height < 48 || group.height > 1920))
        return false;
    return true;
}

bool IsBlockType(uint32_t type)
{
    return (type >= 0x1001 && type <= 0x1005) || type == 0x2001 || type == 0x2002 ||
           (type >= 0x3001 && type <= 0x3005) || type == 0x4001 ||
           (type >= 0x5001 && type <= 0x5003) || (type >= 0x6001 && type <= 0x6003);
}

bool IsVideoFrame(uint32_t type)
{
    return type >= 0x1003 && type <= 0x1005;
}

bool IsAudioFrame(uint32_t type)
{
    return type == 0x1001 || type == 0x1002;
}

bool IsBlockValid(uint32_t type, uint32_t length, const Group& group)
{
    // A payload of at least four bytes is what lets VideoCodeOfPayload compare four without a
    // check of its own.
    if (!IsBlockType(type) || length <= 3)
        return false;
    if (IsVideoFrame(type))
        return length <= uint64_t{group.width} * group.height * 3 / 2;
    if (IsAudioFrame(type))
        return length <= 1024;
    return length <= 4096;
}

uint16_t VideoCodeOfPayload(const uint8_t* p)
{
    static const struct {
        uint8_t start[4];
        uint16_t codec;
    } kStarts[] = {
        {{0x00, 0x00, 0x01, 0x00}, VIDEO_MPEG2}, {{0x00, 0x00, 0x01, 0xB8}, VIDEO_MPEG2},
        {{0x00, 0x00, 0x00, 0x01}, VIDEO_H264},  {{0x00, 0x00, 0x01, 0xB0}, VIDEO_MPEG4},
        {{0x00, 0x00, 0x01, 0xB6}, VIDEO_MPEG4}, {{0xFF, 0xD8, 0xFF, 0xFE}, VIDEO_MJPEG},
    };
    for (const auto& start : kStarts) {
        if (std::memcmp(p, start.start, 4) == 0)
            return start.codec;
    }
    // No match still names a codec, so the first video frame settles the answer.
    return VIDEO_LEGACY;
}

// Audio frames are told apart by their length: 80 bytes of G.722.1 at 16 kHz, 640 bytes of
// G.711 mu-law at 8 kHz.
void TakeAudioCode(uint32_t length, ProbeResult& found)
{
    if (length == 80) {
        found.audioCodec = AUDIO_G7221;
        found.audioSampleRate = 16000;
    } else if (length == 640) {
        found.audioCodec = AUDIO_G711_ULAW;
        found.audioSampleRate = 8000;
    } else {
        // Any other length leaves `found` alone, so a later audio frame can still decide.
        return;
    }
    found.audioChannels = 1;
    found.audioBitsPerSample = 16;
    found.audioBitRate = 16000;
}

}  // namespace

bool WalkBlockStream(const uint8_t* data, std::size_t length, ProbeResult& found,
                     MediaDetail* detail)
{
    std::size_t position = 0;
    while (Fits(length, position, kGroupHeaderSize)) {
        // Where the walk resumes after a bad header: the next marker after `position`.
        std::size_t resume = kNotFound;
        Group group;
        if (!ReadGroupHeader(data + position, group)) {
            resume = position;
        } else {
            if (detail != nullptr && group.type == kGroupVideo) {
                const uint32_t rate = Le32(data + position + 28);
                detail->video[0].frameRate = rate >= kCountBase ? rate - kCountBase : 0;
                detail->video[0].width = group.width;
                detail->video[0].height = group.height;
            }
            position += kGroupHeaderSize;
            for (uint32_t block = 0; block < group.blocks && resume == kNotFound; ++block) {
                // Data that ends inside a group is no error: the answer rests on the codecs found
                // so far.
                if (!Fits(length, position, kBlockHeaderSize))
                    return found.videoCodec != 0 || found.audioCodec != 0;
                const uint8_t* header = data + position;
                const uint32_t type = Le16(header);
                const uint32_t payloadLength = Le32(header + 16);
                if (!IsBlockValid(type, payloadLength, group)) {
                    resume = position;
                    break;
                }
                const std::size_t payload = position + kBlockHeaderSize;
                if (!Fits(length, payload, payloadLength))
                    return found.videoCodec != 0 || found.audioCodec != 0;
                if (group.type == kGroupVideo && IsVideoFrame(type) && found.videoCodec == 0)
                    found.videoCodec = VideoCodeOfPayload(data + payload);
                if (group.type == kGroupAudio && IsAudioFrame(type) && found.audioCodec == 0)
                    TakeAudioCode(payloadLength, found);
                position = payload + payloadLength;
            }
            // Tested only after a whole group has passed its checks. This is the only exit that
            // sets systemFormat; the others can answer true with just one codec known and leave
            // that field as it was.
            if (resume == kNotFound && found.videoCodec != 0 && found.audioCodec != 0) {
                found.systemFormat = SYSTEM_NATIVE;
                return true;
            }
        }
        if (resume != kNotFound) {
            // Searching from one byte further on keeps the walk from finding the same bad header
            // again and looping for ever.
            position = FindBytes(data, length, resume + 1, kGroupMarker, sizeof kGroupMarker);
            if (position == kNotFound)
                break;
        }
    }
    return found.videoCodec != 0 || found.audioCodec != 0;
}

}  // namespace mediaprobe
