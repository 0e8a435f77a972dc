// One UDP client track's socket: bound to the connection's local address and a server port of
// the pool, connected to the client's RTP port. Sends never block: a packet that finds the
// socket buffer full is not sent, and the caller may try it again. Owned by its client record;
// one sender at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <netinet/in.h>

namespace pelliton {

enum class UdpSend {
    SENT,
    FULL,     // no room in the socket's buffer now
    FAILED,   // this packet could not be sent
    REFUSED,  // nothing listens on the peer's port (its host said so): the player has gone
};

class UdpRtpSocket {
public:
    UdpRtpSocket() = default;
    ~UdpRtpSocket();
    UdpRtpSocket(const UdpRtpSocket&) = delete;
    UdpRtpSocket& operator=(const UdpRtpSocket&) = delete;

    // Takes a port pair from the pool (trying the next pair while one is in use elsewhere) and
    // connects to the peer's RTP port; false when no pair could be bound or the peer is no IPv4
    // address.
    bool Open(const std::string& localAddress, const std::string& peerAddress, int peerPort,
              int peerRtcpPort);
    // FULL when the socket's buffer has no room for the packet now, REFUSED once the peer's
    // host reported an earlier packet to a closed port.
    UdpSend Send(const uint8_t* packet, std::size_t size);
    // Sends an RTCP packet to the peer's RTCP port, without blocking.
    void SendRtcp(const uint8_t* packet, std::size_t size);
    // Whether the peer sent anything to the pair since the last call (its RTCP reports to the
    // RTCP port, or anything from its RTP port): what came is read and dropped, without blocking.
    bool Heard();
    int localPort() const { return m_port; }

private:
    void OpenRtcp(sockaddr_in local, sockaddr_in peer);

    int m_fd = -1;
    int m_rtcpFd = -1;  // the pair's RTCP port, taking only the peer's RTCP port; -1: not bound
    int m_port = 0;
    bool m_refused = false;  // a refusal that Heard read
    int m_peerRtcpPort = 0;
};

}  // namespace pelliton
