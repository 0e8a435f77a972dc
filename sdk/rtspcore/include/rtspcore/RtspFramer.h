// Bytes of an RTSP connection -> whole messages and '$'-interleaved packets. No socket, no clock:
// the connection reader feeds what it reads and pulls items until none is complete.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    // Error: the bytes are not RTSP (an over-long head, a bad Content-Length); the framer stays in
    // error until Reset.
    Result Pull(FramedItem& item);
    void Reset();
    // A short reason for the last Error.
    const std::string& ErrorText() const { return m_error; }

private:
    Result Fail(const char* why);
    void Compact();

    std::string m_buffer;
    size_t m_offset = 0;
    bool m_failed = false;
    std::string m_error;
};

}  // namespace rtspcore
