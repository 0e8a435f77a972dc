#include "proto/UdpRtpSocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "proto/RtpPortPool.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
constexpr int kSocketBufferBytes = 1310720;

bool ToAddress(const std::string& text, int port, sockaddr_in& out)
{
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    return inet_pton(AF_INET, text.c_str(), &out.sin_addr) == 1;
}
}  // namespace

UdpRtpSocket::~UdpRtpSocket()
{
    if (m_fd >= 0)
        close(m_fd);
    if (m_port != 0)
        RtpPortPool::Instance().Release(m_port);
}

bool UdpRtpSocket::Open(const std::string& localAddress, const std::string& peerAddress,
                        int peerPort, int peerRtcpPort)
{
    m_peerRtcpPort = peerRtcpPort;
    sockaddr_in peer;
    sockaddr_in local;
    if (!ToAddress(peerAddress, peerPort, peer) || !ToAddress(localAddress, 0, local))
        return false;
    std::vector<int> busy;
    while (m_fd < 0) {
        const int port = RtpPortPool::Instance().Take();
        if (port == 0)
            break;
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketBufferBytes, sizeof kSocketBufferBytes);
        local.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
            connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
            m_fd = fd;
            m_port = port;
        } else {
            RVH_Log(RVH_LOG_WARNING, "Socket error is:%d", errno);
            close(fd);
            busy.push_back(port);
        }
    }
    // Pairs held by another program go back: they may be free next time.
    for (int port : busy)
        RtpPortPool::Instance().Release(port);
    return m_fd >= 0;
}

void UdpRtpSocket::SendRtcp(const uint8_t* packet, std::size_t size)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return;
    peer.sin_port = htons(static_cast<uint16_t>(m_peerRtcpPort));
    sendto(m_fd, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

UdpSend UdpRtpSocket::Send(const uint8_t* packet, std::size_t size)
{
    if (send(m_fd, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size))
        return UdpSend::SENT;
    if (errno == ECONNREFUSED)
        return UdpSend::REFUSED;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? UdpSend::FULL
                                                                       : UdpSend::FAILED;
}

}  // namespace pelliton
