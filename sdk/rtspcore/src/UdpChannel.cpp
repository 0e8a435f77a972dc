/*
 * Holds the pair of UDP sockets that receive a track's RTP and RTCP and send RTCP back. Open binds
 * the pair, then ConnectTo records the server's address and ports; until that succeeds, Receive
 * drops every datagram and SendRtcp refuses. The sockets are non-blocking and stay owned by the
 * channel until CloseAll.
 */
#include "rtspcore/UdpChannel.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace rtspcore {

namespace {

// Binds to every local interface; port 0 lets the system choose a free one. Returns -1 with
// nothing left open when either step fails.
int BindUdp(int family, int port)
{
    const int fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_storage addr{};
    socklen_t len = 0;
    if (family == AF_INET6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_any;
        a->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof(*a);
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&addr);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_ANY);
        a->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof(*a);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int LocalPort(int fd)
{
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return addr.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

// The numeric flags keep getaddrinfo from asking DNS, so this never blocks on the network; a host
// name makes it fail.
bool ResolveNumeric(const std::string& address, int port, sockaddr_storage& out, socklen_t& len)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* result = nullptr;
    if (getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &result) != 0) {
        return false;
    }
    std::memcpy(&out, result->ai_addr, result->ai_addrlen);
    len = result->ai_addrlen;
    freeaddrinfo(result);
    return true;
}

// The port comes as an argument, not from `a`, because one stored server address serves both RTP
// and RTCP. Port 0 means the server named none, and then the address alone decides.
bool SameSender(const sockaddr_storage& a, const sockaddr_storage& from, int port)
{
    if (a.ss_family != from.ss_family) {
        return false;
    }
    if (from.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(from);
        return std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof(x.sin6_addr)) == 0 &&
               (port == 0 || ntohs(y.sin6_port) == port);
    }
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(from);
    return x.sin_addr.s_addr == y.sin_addr.s_addr && (port == 0 || ntohs(y.sin_port) == port);
}

}  // namespace

UdpChannel::~UdpChannel()
{
    CloseAll();
}

void UdpChannel::CloseAll()
{
    if (m_rtpFd >= 0) {
        close(m_rtpFd);
    }
    if (m_rtcpFd >= 0) {
        close(m_rtcpFd);
    }
    // Resetting to -1 makes a second call, such as the destructor's after an explicit close, do
    // nothing.
    m_rtpFd = m_rtcpFd = -1;
}

bool UdpChannel::Open(bool ipv6)
{
    const int family = ipv6 ? AF_INET6 : AF_INET;
    // Let the system pick a port; retry until it is even and the next one is free (RFC 3550 11).
    for (int attempt = 0; attempt < 32; ++attempt) {
        const int probe = BindUdp(family, 0);
        if (probe < 0) {
            return false;
        }
        const int port = LocalPort(probe);
        // For example, 40001 is odd and given back; 40002 is kept if 40003 can be bound as well.
        // An even port is at most 65534, so port + 1 stays in range.
        if (port % 2 == 0) {
            const int rtcp = BindUdp(family, port + 1);
            if (rtcp >= 0) {
                m_rtpFd = probe;
                m_rtcpFd = rtcp;
                m_rtpPort = port;
                return true;
            }
        }
        // Reached when the port was odd or its neighbour taken; closing it here keeps failed
        // attempts from piling up descriptors.
        close(probe);
    }
    return false;
}

bool UdpChannel::ConnectTo(const std::string& address, int rtpPort, int rtcpPort)
{
    socklen_t len = 0;
    // Without an RTCP port any valid number will do: the address is still needed to check senders,
    // the stored port is never compared, and the connect below is skipped.
    if (!ResolveNumeric(address, rtcpPort > 0 ? rtcpPort : 9, m_server, len)) {
        return false;
    }
    m_haveServer = true;
    m_serverRtpPort = rtpPort;
    m_serverRtcpPort = rtcpPort;
    // Our receiver reports go to the server's RTCP port.
    m_connected =
        rtcpPort > 0 && connect(m_rtcpFd, reinterpret_cast<sockaddr*>(&m_server), len) == 0;
    // True even when the RTCP socket is not connected: media can still be received, and only
    // SendRtcp fails.
    return true;
}

void UdpChannel::GrowReceiveBuffer(int bytes)
{
    int current = 0;
    socklen_t len = sizeof(current);
    // A buffer that is already large enough is left alone, so this never shrinks it.
    if (getsockopt(m_rtpFd, SOL_SOCKET, SO_RCVBUF, &current, &len) == 0 && current >= bytes) {
        return;
    }
    setsockopt(m_rtpFd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof(bytes));
}

bool UdpChannel::SendRtcp(const uint8_t* data, size_t size)
{
    if (!m_connected) {
        return false;
    }
    return send(m_rtcpFd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
}

// Returns the datagram's length, 0 when nothing is waiting, kSkipped for a datagram that was read
// but must be ignored, and -1 on a real socket error.
long UdpChannel::Receive(int fd, uint8_t* buffer, size_t capacity)
{
    sockaddr_storage from{};
    socklen_t fromLen = sizeof(from);
    // MSG_TRUNC makes recvfrom report the datagram's full length even if it was cut to fit, which
    // is what lets the size check below notice it.
    const ssize_t n = recvfrom(fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                               reinterpret_cast<sockaddr*>(&from), &fromLen);
    if (n < 0) {
        return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    }
    if (static_cast<size_t>(n) > capacity) {
        return kSkipped;  // larger than any RTP packet we take: never hand on a cut datagram
    }
    // Anyone who can reach our ports could inject media or a BYE: take only the server's.
    const int port = fd == m_rtpFd ? m_serverRtpPort : m_serverRtcpPort;
    if (!m_haveServer || !SameSender(m_server, from, port)) {
        return kSkipped;
    }
    return n;
}

}  // namespace rtspcore
