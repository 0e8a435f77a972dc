// The UDP sockets of one subsession: RTP on an even port, RTCP on the next. After SETUP only
// datagrams from the server's address and the ports of its answer are taken; others are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/socket.h>

namespace rtspcore {

class UdpChannel {
public:
    static constexpr long kSkipped = -2;

    UdpChannel() = default;
    ~UdpChannel();
    UdpChannel(const UdpChannel&) = delete;
    UdpChannel& operator=(const UdpChannel&) = delete;

    // Binds an even/odd port pair on the wildcard address of the server's family.
    bool Open(bool ipv6);
    // Accepts datagrams only from these ports of the server (a port of 0 leaves that socket open
    // to any port of the address).
    bool ConnectTo(const std::string& address, int rtpPort, int rtcpPort);
    // Grows (never shrinks) the RTP socket's receive buffer.
    void GrowReceiveBuffer(int bytes);

    int RtpFd() const { return m_rtpFd; }
    int RtcpFd() const { return m_rtcpFd; }
    int RtpPort() const { return m_rtpPort; }
    bool SendRtcp(const uint8_t* data, size_t size);
    // One datagram into buffer: its size; 0 when none is waiting; kSkipped when it was dropped
    // (from another sender, or larger than capacity); -1 on a socket error.
    long Receive(int fd, uint8_t* buffer, size_t capacity);

private:
    void CloseAll();

    int m_rtpFd = -1;
    int m_rtcpFd = -1;
    int m_rtpPort = 0;
    bool m_connected = false;
    bool m_haveServer = false;
    sockaddr_storage m_server{};  // address family and address of the server
    int m_serverRtpPort = 0;
    int m_serverRtcpPort = 0;
};

}  // namespace rtspcore
