// Bytes of an RTSP connection -> whole messages and '$'-interleaved packets. No socket, no clock:
// the connection reader reads straight into the framer's buffer (WritableTail, Commit) or feeds
// what it read elsewhere, then pulls items until none is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rtspcore {

struct FramedItem {
    enum class Kind { Message, Interleaved };
    Kind kind = Kind::Message;
    std::string head;               // Message: start line and header lines, without the empty line
    std::string body;               // Message: Content-Length bytes
    uint8_t channel = 0;            // Interleaved: the channel byte
    const uint8_t* data = nullptr;  // Interleaved: valid until the next Feed or Pull
    size_t size = 0;
};

class RtspFramer {
public:
    enum class Result { NeedMore, Item, Error };

    static constexpr size_t kMaxHeadBytes = 64 * 1024;
    static constexpr size_t kMaxBodyBytes = 1024 * 1024;

    void Feed(const uint8_t* data, size_t size);
    // Room for `want` more bytes at the end of the buffer, to receive into without a copy; Commit
    // says how many of them were filled.
    uint8_t* WritableTail(size_t want);
    void Commit(size_t filled);
    // Error: the bytes are not RTSP (an over-long head, a bad Content-Length); the framer stays in
    // error until Reset.
    Result Pull(FramedItem& item);
    void Reset();
    // Whether bytes of an incomplete item wait for the rest.
    bool HasPartialItem() const { return m_offset < m_end; }
    // A short reason for the last Error.
    const std::string& ErrorText() const { return m_error; }

private:
    Result Fail(const char* why);
    void Compact();
    std::string_view Pending() const { return {m_buffer.data(), m_end}; }

    std::vector<char> m_buffer;  // bytes [m_offset, m_end) wait to be pulled
    size_t m_offset = 0;
    size_t m_end = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace rtspcore
