/*
 * Plays the client side of an RTSP connection on which replies and interleaved media packets share
 * one byte stream. Everything is read through Take, whose buffer outlives the call, so bytes
 * received beyond one reply or packet serve the next read. Reading a reply discards the media
 * frames ahead of it and only counts them, whereas reading packets returns media and files sender
 * reports away with the number of packets seen before them. Calls block until they have their
 * bytes or a receive comes back empty.
 */
#include "RtspTestClient.h"

namespace pellitonhost {

namespace {
// How long a reply may take: a server slowed by a sanitizer on a loaded machine still answers.
constexpr int kReplyBoundMs = 30000;

// The big-endian word at `at`, or 0 past the end.
uint32_t Word(const std::vector<uint8_t>& bytes, std::size_t at)
{
    // The casts come before the shifts because a byte would otherwise promote to signed int, where
    // 0x80 or more shifted by 24 does not fit.
    return bytes.size() < at + 4 ? 0
                                 : static_cast<uint32_t>(bytes[at]) << 24 |
                                       static_cast<uint32_t>(bytes[at + 1]) << 16 |
                                       static_cast<uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}
}  // namespace

// Returns fewer than count bytes when a receive yields nothing, and those bytes are consumed all
// the same, so callers check the size. The timeout applies to each receive, not to the whole call.
std::string RtspTestClient::Take(std::size_t count, int timeoutMs)
{
    // Large reads: a client that keeps up with a fast stream. What was taken leaves the buffer
    // only once it is most of it, so that each packet costs its own bytes, not the buffer's.
    while (m_pending.size() - m_taken < count) {
        const std::string more = m_connection.ReceiveSome(64 * 1024, timeoutMs);
        if (more.empty())
            break;
        m_pending += more;
    }
    const std::string out = m_pending.substr(m_taken, count);
    m_taken += out.size();
    // With 65536 bytes buffered, nothing moves until more than 32768 are taken, so an erase shifts
    // fewer bytes than it drops.
    if (2 * m_taken > m_pending.size()) {
        m_pending.erase(0, m_taken);
        m_taken = 0;
    }
    return out;
}

// The headers argument must be empty or whole lines each ending in CRLF, as the last CRLF added
// here closes the head. The next reply on the connection is taken as the answer.
RtspReply RtspTestClient::Request(const std::string& method, const std::string& url,
                                  const std::string& headers)
{
    ++m_cseq;
    m_connection.Send(method + " " + url + " RTSP/1.0\r\nCSeq: " + std::to_string(m_cseq) + "\r\n" +
                      headers + "\r\n");
    return ReadReply();
}

RtspReply RtspTestClient::ReadReply()
{
    RtspReply reply;
    // Interleaved packets may come before the reply.
    std::string head;
    for (;;) {
        const std::string first = Take(1, kReplyBoundMs);
        if (first.empty())
            return reply;
        if (first == "$") {
            const std::string frame = Take(3, kReplyBoundMs);
            if (frame.size() < 3)
                return reply;
            // The length is big-endian: 0x01 0x2c skips 300 bytes. Without the unsigned casts a
            // byte of 0x80 or more could turn negative.
            Take(static_cast<uint8_t>(frame[1]) << 8 | static_cast<uint8_t>(frame[2]),
                 kReplyBoundMs);
            ++m_framesBeforeReplies;
            continue;
        }
        head = first;
        break;
    }
    // Reading single bytes stops exactly after the blank line, leaving the body for the
    // Content-Length read.
    while (head.find("\r\n\r\n") == std::string::npos) {
        const std::string more = Take(1, kReplyBoundMs);
        if (more.empty())
            return reply;
        head += more;
    }
    // "RTSP/1.0 " is nine characters, so the code sits at 9 to 11.
    reply.status = std::atoi(head.substr(9, 3).c_str());
    std::size_t at = head.find("\r\n") + 2;
    while (at < head.size()) {
        const std::size_t end = head.find("\r\n", at);
        const std::string line = head.substr(at, end - at);
        at = end + 2;
        // Splitting at the first colon keeps a URL in the value whole; the closing blank line has
        // none and is passed over.
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        reply.headers[line.substr(0, colon)] =
            value == std::string::npos ? std::string() : line.substr(value);
    }
    const std::string length = reply.Header("Content-Length");
    if (!length.empty())
        reply.body = Take(static_cast<std::size_t>(std::stoul(length)), kReplyBoundMs);
    return reply;
}

// Ends with the packet equal to last, which is included, or at the first result not on channel 0,
// which is dropped. Callers compare the final element with last to tell the two apart.
std::vector<std::vector<uint8_t>> RtspTestClient::ReadMediaUntil(
    const std::vector<uint8_t>& last, const std::function<void(const std::vector<uint8_t>&)>& each)
{
    std::vector<std::vector<uint8_t>> packets;
    for (;;) {
        InterleavedPacket packet = ReadPacket(10000);
        if (packet.channel != 0)
            return packets;
        packets.push_back(std::move(packet.data));
        // The callback sees the last packet too. Its reference holds only until the next push_back
        // may move the elements.
        if (each)
            each(packets.back());
        if (packets.back() == last)
            return packets;
    }
}

InterleavedPacket RtspTestClient::ReadPacket(int timeoutMs)
{
    for (;;) {
        InterleavedPacket packet;
        const std::string head = Take(4, timeoutMs);
        if (head.size() < 4 || head[0] != '$')
            return packet;
        const std::string body =
            Take(static_cast<uint8_t>(head[2]) << 8 | static_cast<uint8_t>(head[3]), timeoutMs);
        packet.channel = static_cast<uint8_t>(head[1]);
        packet.data.assign(body.begin(), body.end());
        constexpr uint8_t kSenderReport = 200;
        // In RTP this byte is the marker and payload type, so type 96 gives 96 or 224 and is not
        // mistaken for a report.
        if (packet.data.size() < 2 || packet.data[1] != kSenderReport) {
            // A report on channel 1 later records this count for channel 0, the media channel one
            // below its own.
            ++m_packetsOnChannel[packet.channel];
            return packet;
        }
        // RFC 3550 6.4.1: the sender's source in the second word, its RTP time in the fifth.
        m_reports.push_back({packet.channel, m_packetsOnChannel[packet.channel - 1],
                             Word(packet.data, 4), Word(packet.data, 16)});
    }
}

// Yields 0 for a packet shorter than 12 bytes, the fixed RTP header.
uint32_t RtpSsrc(const std::vector<uint8_t>& packet)
{
    return Word(packet, 8);
}

uint32_t RtpTimestamp(const std::vector<uint8_t>& packet)
{
    return Word(packet, 4);
}

}  // namespace pellitonhost
