#include "rtmp/RtmpChunkWriter.h"

namespace ravhost {

namespace {
void BasicHeader(unsigned format, uint32_t chunkStream, std::vector<uint8_t>& out)
{
    if (chunkStream < 64) {
        out.push_back(static_cast<uint8_t>((format << 6) | chunkStream));
    } else if (chunkStream < 320) {
        out.push_back(static_cast<uint8_t>(format << 6));
        out.push_back(static_cast<uint8_t>(chunkStream - 64));
    } else {
        out.push_back(static_cast<uint8_t>((format << 6) | 1));
        out.push_back(static_cast<uint8_t>((chunkStream - 64) & 0xFF));
        out.push_back(static_cast<uint8_t>((chunkStream - 64) >> 8));
    }
}

void Be(uint32_t value, int bytes, std::vector<uint8_t>& out)
{
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}
}  // namespace

void WriteRtmpMessage(const RtmpMessage& message, uint32_t chunkSize, std::vector<uint8_t>& out)
{
    const bool extended = message.timestamp >= 0xFFFFFF;
    const std::size_t size = message.payload.size();
    BasicHeader(0, message.chunkStream, out);
    Be(extended ? 0xFFFFFF : message.timestamp, 3, out);
    Be(static_cast<uint32_t>(size), 3, out);
    out.push_back(message.type);
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(message.streamId >> shift));
    if (extended)
        Be(message.timestamp, 4, out);
    std::size_t offset = 0;
    for (;;) {
        const std::size_t take = size - offset < chunkSize ? size - offset : chunkSize;
        out.insert(out.end(), message.payload.begin() + static_cast<std::ptrdiff_t>(offset),
                   message.payload.begin() + static_cast<std::ptrdiff_t>(offset + take));
        offset += take;
        if (offset >= size)
            break;
        BasicHeader(3, message.chunkStream, out);
        if (extended)
            Be(message.timestamp, 4, out);
    }
}

}  // namespace ravhost
