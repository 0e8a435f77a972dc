/*
 * Cuts a message's payload into chunks and puts the headers between them. Both entry points count
 * the chunks, reserve the exact size and let WriteChunks append a range of them, so a message in
 * parts comes from the same code as a whole one. ChunksSize has to agree with WriteChunks on each
 * header byte. The chunk size must not be zero, since it divides the payload length.
 */
#include "rtmp/RtmpChunkWriter.h"

#include <algorithm>

namespace ravhost {

namespace {
std::size_t BasicHeaderSize(uint32_t chunkStream)
{
    return chunkStream < 64 ? 1 : chunkStream < 320 ? 2 : 3;
}

// The longer forms mark themselves with 0 or 1 in the low six bits, so ids 0 and 1 cannot be
// written in the short form. Id 319 is the last to fit two bytes (319 - 64 = 255); 320 is written
// as low byte 0 and high byte 1.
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

bool Extended(const RtmpMessage& message)
{
    // 0xFFFFFF itself counts as extended, because that value in the three-byte field is the mark
    // for the longer stamp.
    return message.timestamp >= 0xFFFFFF;
}

// How many chunks carry the message: an empty one still takes one.
std::size_t ChunkCount(const RtmpMessage& message, uint32_t chunkSize)
{
    return std::max<std::size_t>(1, (message.payload.size() + chunkSize - 1) / chunkSize);
}

// What chunks [first, end) of the message take on the wire, headers included.
std::size_t ChunksSize(const RtmpMessage& message, uint32_t chunkSize, std::size_t first,
                       std::size_t end)
{
    const std::size_t extension = Extended(message) ? 4 : 0;
    // The last chunk may be short, so the end is capped. 300 bytes in chunks of 128 on chunk
    // stream 4 take 300 + 3 + 11 = 314 bytes; the last chunk alone takes 44 + 1 = 45.
    const std::size_t payloadEnd = std::min(message.payload.size(), end * chunkSize);
    std::size_t size = payloadEnd - first * chunkSize;
    size += (end - first) * (BasicHeaderSize(message.chunkStream) + extension);
    if (first == 0)
        size += 11;  // the message header of the first chunk
    return size;
}

// Appends chunks [first, end) of the message.
void WriteChunks(const RtmpMessage& message, uint32_t chunkSize, std::size_t first, std::size_t end,
                 std::vector<uint8_t>& out)
{
    const bool extended = Extended(message);
    const std::size_t size = message.payload.size();
    for (std::size_t chunk = first; chunk < end; ++chunk) {
        if (chunk == 0) {
            BasicHeader(0, message.chunkStream, out);
            Be(extended ? 0xFFFFFF : message.timestamp, 3, out);
            Be(static_cast<uint32_t>(size), 3, out);
            out.push_back(message.type);
            // The stream id goes low byte first, unlike the fields before it.
            for (int shift = 0; shift < 32; shift += 8)
                out.push_back(static_cast<uint8_t>(message.streamId >> shift));
        } else {
            BasicHeader(3, message.chunkStream, out);
        }
        // Continuation chunks repeat the stamp too; RtmpChunkReader skips four bytes there.
        if (extended)
            Be(message.timestamp, 4, out);
        const std::size_t offset = chunk * chunkSize;
        const std::size_t take = std::min<std::size_t>(size - offset, chunkSize);
        out.insert(out.end(), message.payload.begin() + static_cast<std::ptrdiff_t>(offset),
                   message.payload.begin() + static_cast<std::ptrdiff_t>(offset + take));
    }
}
}  // namespace

void WriteRtmpMessage(const RtmpMessage& message, uint32_t chunkSize, std::vector<uint8_t>& out)
{
    const std::size_t chunks = ChunkCount(message, chunkSize);
    out.reserve(out.size() + ChunksSize(message, chunkSize, 0, chunks));
    WriteChunks(message, chunkSize, 0, chunks, out);
}

std::vector<std::vector<uint8_t>> WriteRtmpMessageParts(const RtmpMessage& message,
                                                        uint32_t chunkSize,
                                                        std::size_t chunksPerPart)
{
    const std::size_t chunks = ChunkCount(message, chunkSize);
    // A step of zero would divide by zero below and keep the loop from advancing.
    const std::size_t step = std::max<std::size_t>(1, chunksPerPart);
    std::vector<std::vector<uint8_t>> parts;
    parts.reserve((chunks + step - 1) / step);
    for (std::size_t first = 0; first < chunks; first += step) {
        const std::size_t end = std::min(chunks, first + step);
        parts.emplace_back();
        parts.back().reserve(ChunksSize(message, chunkSize, first, end));
        WriteChunks(message, chunkSize, first, end, parts.back());
    }
    return parts;
}

}  // namespace ravhost
