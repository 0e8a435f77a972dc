/*
 * Converts a MediaHeader to and from its fixed byte layout, with integers little-endian whatever
 * the host's byte order. The reader and the writer spell out the same offsets by hand, so a change
 * to one needs the same change in the other.
 */
#include "media/MediaHeaderReader.h"

#include <cstring>

namespace media {
namespace {

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    // Each byte is widened before its shift, since p[3] << 24 would overflow a signed int from
    // 0x80 up.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    PutLe16(p, static_cast<uint16_t>(v));
    PutLe16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool ReadMediaHeader(const uint8_t* data, std::size_t size, MediaHeader& out)
{
    // Of the fields, the magic alone is checked; on failure `out` keeps its old contents.
    if (data == nullptr || size < MEDIA_HEADER_SIZE || Le32(data) != MAGIC_MEDIA_HEADER)
        return false;
    MediaHeader header(Le32(data), Le16(data + 4), Le16(data + 6), Le16(data + 8), Le16(data + 10),
                       Le16(data + 12), data[14], data[15], Le32(data + 16), Le32(data + 20));
    std::memcpy(header.reserved2, data + 24, sizeof header.reserved2);
    out = header;
    return true;
}

// `out` is really a plain pointer, so the caller must provide MEDIA_HEADER_SIZE writable bytes.
void WriteMediaHeader(const MediaHeader& header, uint8_t out[MEDIA_HEADER_SIZE])
{
    PutLe32(out, header.magic);
    PutLe16(out + 4, header.version);
    PutLe16(out + 6, header.reserved1);
    PutLe16(out + 8, header.systemFormat);
    PutLe16(out + 10, header.videoCodec);
    PutLe16(out + 12, header.audioCodec);
    out[14] = header.audioChannels;
    out[15] = header.audioBitsPerSample;
    PutLe32(out + 16, header.audioSampleRate);
    PutLe32(out + 20, header.audioBitRate);
    std::memcpy(out + 24, header.reserved2, sizeof header.reserved2);
}

}  // namespace media
