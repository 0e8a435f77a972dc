// A plain TCP client on 127.0.0.1 for requests that real peers would not send, or that a test
// reads byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ravhosttest {

class RawClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer before it connects.
    explicit RawClient(int port, int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool Connected() const { return m_fd >= 0; }
    bool Send(const std::vector<uint8_t>& bytes);
    bool Send(const std::string& text);
    // Reads until `size` bytes arrived, the peer closed, or 30 s passed.
    std::vector<uint8_t> Receive(std::size_t size);
    // Reads until the text holds `marker` or the peer closed (30 s at most).
    std::string ReceiveUntil(const std::string& marker);
    // One RTSP or HTTP reply: its head and the body its Content-Length announces.
    std::string ReceiveReply();
    // True once the peer has closed the connection (reads and drops what still arrives).
    bool WaitClosed();

private:
    int m_fd = -1;
};

}  // namespace ravhosttest
