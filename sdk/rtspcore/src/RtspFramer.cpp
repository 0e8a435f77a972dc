/*
 * Cuts the byte stream of an RTSP connection into interleaved packets and text messages. Bytes
 * enter through Feed, or without a copy through WritableTail followed by Commit; Pull then takes
 * out one item at a time until it asks for more. Unread bytes lie between m_offset and m_end, and
 * the buffer beyond m_end holds nothing valid. A framing error is final until Reset, as the next
 * item's start is no longer known.
 */
#include "rtspcore/RtspFramer.h"

#include <strings.h>
#include <cstdlib>
#include <cstring>

namespace rtspcore {

namespace {

// The Content-Length of a head, -1 when absent, -2 when malformed.
long ContentLength(const std::string& head)
{
    size_t pos = 0;
    while (pos < head.size()) {
        size_t end = head.find('\n', pos);
        if (end == std::string::npos) {
            end = head.size();
        }
        static const char kName[] = "content-length:";
        const size_t nameLen = sizeof(kName) - 1;
        // The name compares without case, and the first matching line decides.
        if (end - pos > nameLen && strncasecmp(head.c_str() + pos, kName, nameLen) == 0) {
            const char* value = head.c_str() + pos + nameLen;
            while (*value == ' ' || *value == '\t') {
                ++value;
            }
            char* stop = nullptr;
            const long n = std::strtol(value, &stop, 10);
            // No digits, as in "abc", or a negative number counts as malformed.
            if (stop == value || n < 0) {
                return -2;
            }
            return n;
        }
        pos = end + 1;
    }
    return -1;
}

}  // namespace

void RtspFramer::Feed(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return;
    }
    std::memcpy(WritableTail(size), data, size);
    Commit(size);
}

// May move or reallocate the buffer, so pointers from earlier calls and packet data from Pull are
// invalid afterwards.
uint8_t* RtspFramer::WritableTail(size_t want)
{
    Compact();
    if (m_buffer.size() - m_end < want) {
        m_buffer.resize(m_end + want);
    }
    return reinterpret_cast<uint8_t*>(m_buffer.data() + m_end);
}

// filled must not exceed the size asked of WritableTail.
void RtspFramer::Commit(size_t filled)
{
    m_end += filled;
}

void RtspFramer::Compact()
{
    if (m_offset == m_end) {
        // With all bytes consumed a rewind is enough. Otherwise the rest moves to the front once
        // more than 64 KiB lie consumed before it: offset 70000 and end 70100 become 0 and 100.
        m_offset = m_end = 0;
    } else if (m_offset > size_t{64} * 1024) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_offset, m_end - m_offset);
        m_end -= m_offset;
        m_offset = 0;
    }
}

void RtspFramer::Reset()
{
    m_buffer.clear();
    m_offset = 0;
    m_end = 0;
    m_failed = false;
    m_error.clear();
}

RtspFramer::Result RtspFramer::Fail(const char* why)
{
    m_failed = true;
    m_error = why;
    return Result::Error;
}

// NeedMore consumes nothing but stray line ends, so an incomplete item is examined again from its
// start on the next call.
RtspFramer::Result RtspFramer::Pull(FramedItem& item)
{
    if (m_failed) {
        return Result::Error;
    }
    // Some servers put stray line ends between messages and packets.
    while (m_offset < m_end && (m_buffer[m_offset] == '\r' || m_buffer[m_offset] == '\n')) {
        ++m_offset;
    }
    const size_t avail = m_end - m_offset;
    if (avail == 0) {
        return Result::NeedMore;
    }
    const char* p = m_buffer.data() + m_offset;
    if (p[0] == '$') {
        // RFC 2326 10.12: '$', channel, 16-bit length, then the packet.
        if (avail < 4) {
            return Result::NeedMore;
        }
        // Big-endian: the bytes 0x01 0x2C give 300, so 304 bytes must be present.
        const size_t len = (static_cast<uint8_t>(p[2]) << 8) | static_cast<uint8_t>(p[3]);
        if (avail < 4 + len) {
            return Result::NeedMore;
        }
        item.kind = FramedItem::Kind::Interleaved;
        item.channel = static_cast<uint8_t>(p[1]);
        // Points into the buffer without a copy; use it before the next write or Reset.
        item.data = reinterpret_cast<const uint8_t*>(p + 4);
        item.size = len;
        item.head.clear();
        item.body.clear();
        m_offset += 4 + len;
        return Result::Item;
    }
    const std::string_view pending = Pending();
    // Positions count from the buffer's start, not from m_offset. The earlier of the two kinds of
    // blank line ends the head, so one inside the body is not mistaken for it.
    size_t headEnd = pending.find("\n\r\n", m_offset);
    size_t sepLen = 3;
    const size_t bareEnd = pending.find("\n\n", m_offset);
    if (bareEnd != std::string::npos && (headEnd == std::string::npos || bareEnd < headEnd)) {
        headEnd = bareEnd;
        sepLen = 2;
    }
    if (headEnd == std::string::npos) {
        return avail > kMaxHeadBytes ? Fail("message head too long") : Result::NeedMore;
    }
    if (headEnd + 1 - m_offset > kMaxHeadBytes) {
        return Fail("message head too long");
    }
    // Keeps the last header's line end. For "A\r\n\r\n" at offset 0, headEnd is 2, the head is
    // "A\r\n" and the body starts at 5.
    std::string head(pending.substr(m_offset, headEnd + 1 - m_offset));
    const long length = ContentLength(head);
    if (length == -2 || length > static_cast<long>(kMaxBodyBytes)) {
        return Fail("bad Content-Length");
    }
    const size_t bodyStart = headEnd + sepLen;
    // A missing Content-Length (-1) means no body.
    const size_t bodyLen = length > 0 ? static_cast<size_t>(length) : 0;
    if (m_end - bodyStart < bodyLen) {
        return Result::NeedMore;
    }
    while (!head.empty() && (head.back() == '\n' || head.back() == '\r')) {
        head.pop_back();
    }
    item.kind = FramedItem::Kind::Message;
    item.head = std::move(head);
    item.body.assign(pending.substr(bodyStart, bodyLen));
    item.data = nullptr;
    item.size = 0;
    m_offset = bodyStart + bodyLen;
    return Result::Item;
}

}  // namespace rtspcore
