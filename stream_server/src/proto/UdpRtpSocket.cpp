/*
 * Sends one track's RTP and RTCP over IPv4 UDP and notices whether the player is still there. Open
 * binds a pool port and connects it to the peer, then tries the port above it for incoming RTCP.
 * Send and Heard share the refusal flag: the kernel reports a refused port once, to whichever call
 * comes next, so Heard keeps what it reads for Send.
 */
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
// The kernel may grant less than this; a smaller buffer only makes Send answer FULL sooner.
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
    // The sockets close before the port goes back, so that whoever takes the port next can bind
    // it.
    if (m_fd >= 0)
        close(m_fd);
    if (m_rtcpFd >= 0)
        close(m_rtcpFd);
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
    // Ports that could not be used are held until the loop ends; released at once, the pool could
    // hand the same one out again and the loop might not end.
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
        // Connecting a UDP socket sends nothing. It limits what is received to this peer and lets
        // the kernel report a closed port as ECONNREFUSED.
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
    if (m_fd >= 0)
        OpenRtcp(local, peer);
    return m_fd >= 0;
}

void UdpRtpSocket::OpenRtcp(sockaddr_in local, sockaddr_in peer)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Both addresses are copies, so Open's own stay unchanged. A pair on port 5000 takes its RTCP
    // on 5001.
    local.sin_port = htons(static_cast<uint16_t>(m_port + 1));
    peer.sin_port = htons(static_cast<uint16_t>(m_peerRtcpPort));
    // Without it the player's reports are refused; its RTP port still tells that it is there.
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) != 0) {
        close(fd);
        return;
    }
    m_rtcpFd = fd;
}

bool UdpRtpSocket::Heard()
{
    // A few datagrams a call: a flood is dropped by the kernel, not read here.
    constexpr int kMostRead = 16;
    uint8_t buffer[2048];
    bool heard = false;
    for (const int fd : {m_fd, m_rtcpFd}) {
        // An unbound RTCP socket (-1) is passed over. A call reads at most 16 datagrams from each
        // socket, and an empty datagram counts as heard too.
        for (int i = 0; fd >= 0 && i < kMostRead; ++i) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            // An error read here is one the peer's host reported: not a word from the player,
            // and a refusal is kept for the sending, which would no longer see it.
            if (got < 0) {
                m_refused = m_refused || (fd == m_fd && errno == ECONNREFUSED);
                break;
            }
            heard = true;
        }
    }
    return heard;
}

void UdpRtpSocket::SendRtcp(const uint8_t* packet, std::size_t size)
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    if (m_fd < 0 || getpeername(m_fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0)
        return;
    // Goes out through the RTP socket with the port replaced, so reports leave even when the RTCP
    // port could not be bound.
    peer.sin_port = htons(static_cast<uint16_t>(m_peerRtcpPort));
    sendto(m_fd, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL,
           reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

UdpSend UdpRtpSocket::Send(const uint8_t* packet, std::size_t size)
{
    if (m_refused)
        return UdpSend::REFUSED;
    // A datagram is taken whole or not at all, so any other result is an error and errno tells
    // which. ECONNREFUSED here answers an earlier packet, not this one.
    if (send(m_fd, packet, size, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(size))
        return UdpSend::SENT;
    if (errno == ECONNREFUSED)
        return UdpSend::REFUSED;
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS ? UdpSend::FULL
                                                                       : UdpSend::FAILED;
}

}  // namespace pelliton
