/*
 * Rebuilds whole messages from bytes that arrive in pieces of any size. Feed only stores them;
 * Next runs ParseChunk over the store until a message is complete, a chunk is cut short or a rule
 * is broken, while each chunk stream keeps its last header and partial payload. A changed chunk
 * size counts from the next chunk parsed, so the caller has to act on one message before asking
 * for another.
 */
#include "rtmp/RtmpChunkReader.h"

namespace ravhost {

namespace {
uint32_t Be24(const uint8_t* p)
{
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}
uint32_t Be32(const uint8_t* p)
{
    return (uint32_t{p[0]} << 24) | Be24(p + 1);
}
constexpr uint32_t kExtendedMark = 0xFFFFFF;
constexpr std::size_t kHeaderSizes[4] = {11, 7, 3, 0};
}  // namespace

void RtmpChunkReader::Feed(const uint8_t* data, std::size_t size)
{
    if (!m_error.empty())
        return;
    // Drop what has been parsed before growing the buffer.
    if (m_pos > 0) {
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<std::ptrdiff_t>(m_pos));
        m_pos = 0;
    }
    m_input.insert(m_input.end(), data, data + size);
}

RtmpChunkReader::Result RtmpChunkReader::Fail(const char* why)
{
    // A non-empty m_error is the failed state itself: Feed and Next test it, and nothing here
    // clears it.
    m_error = why;
    return FAILED;
}

bool RtmpChunkReader::SetChunkSize(uint32_t size)
{
    if (size == 0 || size > kMaxChunkSize) {
        Fail("chunk size out of range");
        return false;
    }
    m_chunkSize = size;
    return true;
}

void RtmpChunkReader::Abort(uint32_t chunkStream)
{
    // The header fields stay, so a later short header can still build on them. An unknown id is
    // ignored.
    auto found = m_streams.find(chunkStream);
    if (found != m_streams.end()) {
        m_partialBytes -= found->second.partial.size();
        found->second.partial.clear();
    }
}

RtmpChunkReader::Result RtmpChunkReader::Next(RtmpMessage& message)
{
    for (;;) {
        if (!m_error.empty())
            return FAILED;
        // NEED_MORE has two meanings: if m_pos moved, a chunk was taken but its message goes on,
        // so the loop parses another; if not, the bytes end inside a chunk.
        const std::size_t before = m_pos;
        const Result result = ParseChunk(message);
        if (result != NEED_MORE)
            return result;
        // A chunk that is not whole yet: what waits for the peer's next bytes is bounded.
        if (m_pos == before)
            return Unfinished() > m_maxUnfinished ? Fail("held too many unfinished bytes")
                                                  : NEED_MORE;
    }
}

RtmpChunkReader::Result RtmpChunkReader::ParseChunk(RtmpMessage& message)
{
    const uint8_t* p = m_input.data() + m_pos;
    const std::size_t available = m_input.size() - m_pos;
    if (available < 1)
        return NEED_MORE;
    const unsigned format = p[0] >> 6;
    uint32_t chunkStream = p[0] & 0x3F;
    std::size_t used = 1;
    if (chunkStream == 0) {
        if (available < 2)
            return NEED_MORE;
        chunkStream = 64u + p[1];
        used = 2;
    } else if (chunkStream == 1) {
        if (available < 3)
            return NEED_MORE;
        chunkStream = 64u + p[1] + 256u * p[2];
        used = 3;
    }
    if (available < used + kHeaderSizes[format])
        return NEED_MORE;

    auto found = m_streams.find(chunkStream);
    if (found == m_streams.end()) {
        if (format != 0)
            return Fail("chunk continues a chunk stream that never had a full header");
        if (m_streams.size() >= kMaxChunkStreams)
            return Fail("too many chunk streams");
    }
    const ChunkStream empty;
    const ChunkStream& previous = found == m_streams.end() ? empty : found->second;
    if (format != 3 && !previous.partial.empty())
        return Fail("new message header before the previous message ended");

    // The header's fields, applied to the stream only once the whole chunk is here.
    const uint8_t* h = p + used;
    used += kHeaderSizes[format];
    uint32_t stamp = 0;
    bool extended = previous.extended;
    uint32_t length = previous.length;
    uint8_t type = previous.type;
    uint32_t streamId = previous.streamId;
    if (format <= 2) {
        stamp = Be24(h);
        extended = stamp == kExtendedMark;
    }
    if (format <= 1) {
        length = Be24(h + 3);
        type = h[6];
        if (length > m_maxMessage)
            return Fail("message larger than allowed");
    }
    if (format == 0)
        streamId = uint32_t{h[7]} | (uint32_t{h[8]} << 8) | (uint32_t{h[9]} << 16) |
                   (uint32_t{h[10]} << 24);
    if (extended) {
        if (available < used + 4)
            return NEED_MORE;
        // A format 3 chunk repeats these four bytes. They are not used, but must be skipped or
        // they would be read as payload.
        if (format <= 2)
            stamp = Be32(p + used);
        used += 4;
    }
    // With length 300 and chunk size 128 the chunks take 128, 128 and 44. This cannot wrap: the
    // length changes only while the partial is empty.
    const uint32_t missing = length - static_cast<uint32_t>(previous.partial.size());
    const std::size_t take = missing < m_chunkSize ? missing : m_chunkSize;
    if (available < used + take)
        return NEED_MORE;

    ChunkStream& stream = m_streams[chunkStream];
    // Time moves only on a message's first chunk. Format 3 adds the last delta again: stamp 1000,
    // then a delta of 40, then a bare format 3 header give 1000, 1040 and 1080.
    if (stream.partial.empty()) {
        if (format == 0) {
            stream.timestamp = stamp;
            stream.delta = 0;
        } else {
            if (format <= 2)
                stream.delta = stamp;
            stream.timestamp += stream.delta;
        }
    }
    stream.extended = extended;
    stream.length = length;
    stream.type = type;
    stream.streamId = streamId;
    stream.partial.insert(stream.partial.end(), p + used, p + used + take);
    m_partialBytes += take;
    m_pos += used + take;
    if (stream.partial.size() != stream.length)
        return NEED_MORE;
    m_partialBytes -= stream.length;
    message.chunkStream = chunkStream;
    message.type = stream.type;
    message.streamId = stream.streamId;
    message.timestamp = stream.timestamp;
    // The swap hands the bytes over uncopied and leaves the caller's old payload in the partial,
    // hence the clear.
    message.payload.swap(stream.partial);
    stream.partial.clear();
    return MESSAGE;
}

}  // namespace ravhost
