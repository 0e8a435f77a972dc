// A blocking TCP client on 127.0.0.1 for the server tests, for requests that real peers would not
// send or replies that a test reads byte by byte; every read has a deadline.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testnet {

class LoopbackClient {
public:
    // receiveBuffer > 0 shrinks the socket's receive buffer before it connects, so that a test can
    // stall the server's sending with little data. localAddress: the loopback address the client
    // comes from (all of 127/8 is the machine's own), the system's choice when none.
    explicit LoopbackClient(int port, int receiveBuffer = 0, const char* localAddress = nullptr)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        if (receiveBuffer > 0)
            setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        if (localAddress != nullptr) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            if (inet_pton(AF_INET, localAddress, &local.sin_addr) != 1 ||
                bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackClient() { Close(); }
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    bool Send(const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    bool Send(const std::vector<uint8_t>& bytes)
    {
        return Send(std::string(bytes.begin(), bytes.end()));
    }

    // Reads until count bytes arrived, the peer closed or the deadline passed.
    std::string Receive(size_t count, int timeoutMs = 5000)
    {
        std::string out;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (out.size() < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitReadable(static_cast<int>(left.count())))
                break;
            char buffer[65536];
            const size_t want =
                count - out.size() < sizeof buffer ? count - out.size() : sizeof buffer;
            const ssize_t n = recv(m_fd, buffer, want, 0);
            if (n <= 0) {
                m_eof = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }

    // What one read gives once bytes are there: up to max bytes, "" at EOF or the deadline.
    std::string ReceiveSome(size_t max, int timeoutMs = 5000)
    {
        if (!WaitReadable(timeoutMs))
            return std::string();
        std::string out(max, '\0');
        const ssize_t n = recv(m_fd, out.data(), max, 0);
        if (n <= 0) {
            m_eof = true;
            return std::string();
        }
        out.resize(static_cast<size_t>(n));
        return out;
    }

    // Reads until the text holds the marker (or EOF / deadline).
    std::string ReceiveUntil(const std::string& marker, int timeoutMs = 5000)
    {
        std::string out;
        while (out.find(marker) == std::string::npos) {
            std::string more = Receive(1, timeoutMs);
            if (more.empty())
                break;
            out += more;
        }
        return out;
    }

    // One RTSP or HTTP reply: its head and the body its Content-Length announces.
    std::string ReceiveReply(int timeoutMs = 5000)
    {
        std::string reply = ReceiveUntil("\r\n\r\n", timeoutMs);
        const size_t headEnd = reply.find("\r\n\r\n");
        if (headEnd == std::string::npos)
            return reply;
        const size_t length = reply.find("Content-Length: ");
        if (length == std::string::npos || length > headEnd)
            return reply;
        const size_t bodySize = std::stoul(reply.substr(length + 16));
        const size_t have = reply.size() - headEnd - 4;
        if (have < bodySize)
            reply += Receive(bodySize - have, timeoutMs);
        return reply;
    }

    // True when the server closed the connection within the deadline (after any pending bytes).
    bool ClosedByPeer(int timeoutMs = 5000)
    {
        for (;;) {
            if (m_eof)
                return true;
            if (!WaitReadable(timeoutMs))
                return false;
            char buffer[4096];
            const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return true;
        }
    }

    // Ends the sending direction; the reply can still be read.
    void ShutdownSend() { shutdown(m_fd, SHUT_WR); }

    // Resets the connection instead of closing it politely.
    void Reset()
    {
        linger hard{1, 0};
        setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        Close();
    }

    void Close()
    {
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    bool WaitReadable(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        return poll(&p, 1, timeoutMs) > 0;
    }

    int m_fd = -1;
    bool m_eof = false;
};

}  // namespace testnet
