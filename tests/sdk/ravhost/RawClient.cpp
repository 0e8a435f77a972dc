/*
 * Implements a blocking TCP client whose reads are bounded in time. The constructor leaves either
 * a connected descriptor or -1, and the destructor closes it. Receive, ReceiveUntil and WaitClosed
 * each set one deadline and loop over ReadSome, so a peer that trickles bytes cannot extend the
 * wait. ReceiveReply builds on the first two and may therefore take both their bounds.
 */
#include "RawClient.h"

#include <chrono>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ravhosttest {

namespace {
constexpr auto kBound = std::chrono::seconds(30);

// One read of what is there, waiting up to the deadline; -1 on close or error, 0 on time-out.
ssize_t ReadSome(int fd, uint8_t* buffer, std::size_t size,
                 std::chrono::steady_clock::time_point deadline)
{
    // Rounded down to whole milliseconds for poll, so less than 1 ms left counts as a time-out.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
        return 0;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, static_cast<int>(left.count())) <= 0)
        return 0;
    const ssize_t got = recv(fd, buffer, size, 0);
    // recv gives 0 when the peer closes; mapping it to -1 keeps 0 free to mean a time-out.
    return got <= 0 ? -1 : got;
}
}  // namespace

RawClient::RawClient(int port, int receiveBuffer)
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // Set before connect because the TCP window scale is settled during the connection's
    // handshake.
    if (receiveBuffer > 0)
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(m_fd);
        // Marks the client as unconnected and keeps the destructor from closing the descriptor
        // again.
        m_fd = -1;
    }
}

RawClient::~RawClient()
{
    if (m_fd >= 0)
        close(m_fd);
}

bool RawClient::Send(const std::vector<uint8_t>& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. A send may take only part of the bytes, hence the loop.
        const ssize_t n = send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::Send(const std::string& text)
{
    return Send(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> RawClient::Receive(std::size_t size)
{
    std::vector<uint8_t> out(size);
    std::size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    while (got < size) {
        const ssize_t n = ReadSome(m_fd, out.data() + got, size - got, deadline);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
}

std::string RawClient::ReceiveUntil(const std::string& marker)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    uint8_t buffer[4096];
    // Searches all the text so far, since the marker may be split between two reads. Bytes after
    // it stay in the result.
    while (text.find(marker) == std::string::npos) {
        const ssize_t n = ReadSome(m_fd, buffer, sizeof buffer, deadline);
        if (n <= 0)
            break;
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
    }
    return text;
}

std::string RawClient::ReceiveReply()
{
    std::string reply = ReceiveUntil("\r\n\r\n");
    const std::size_t headEnd = reply.find("\r\n\r\n");
    if (headEnd == std::string::npos)
        return reply;
    const std::size_t length = reply.find("Content-Length: ");
    if (length == std::string::npos || length > headEnd)
        return reply;
    const std::size_t bodySize = std::stoul(reply.substr(length + 16));
    // With the head ending at 100 and 150 bytes read, 46 belong to the body; a Content-Length of
    // 60 leaves 14 to fetch.
    const std::size_t have = reply.size() - headEnd - 4;
    if (have < bodySize) {
        const std::vector<uint8_t> rest = Receive(bodySize - have);
        reply.append(rest.begin(), rest.end());
    }
    return reply;
}

bool RawClient::WaitClosed()
{
    const auto deadline = std::chrono::steady_clock::now() + kBound;
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ReadSome(m_fd, buffer, sizeof buffer, deadline);
        if (n < 0)
            return true;
        if (n == 0)
            return false;
    }
}

}  // namespace ravhosttest
