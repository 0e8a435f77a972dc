/*
 * Plays one RTSP track over plain sockets and measures its pace. Play opens the control
 * connection, binds the receiving socket and sends three requests in order; it has to succeed
 * before MediaSecondsUntil, which reads packets until a deadline. Stamps and picture count stay in
 * the object, so consecutive measurements join up.
 */
#include "CheckingPlayer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

#include "RtspRequests.h"

namespace bench {

namespace {

constexpr uint32_t kClockRate = 90000;

// An RTP socket on 127.0.0.1 at an even port whose odd neighbour is free too; its port, or 0.
int BindPair(int* rtpFd)
{
    for (int port = 42000; port < 60000; port += 2) {
        const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        // Asks for 4 MiB so that a burst can wait in the kernel while nobody reads; the system may
        // grant less.
        const int buffer = 4 * 1024 * 1024;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            *rtpFd = fd;
            return port;
        }
        close(fd);
    }
    return 0;
}

}  // namespace

CheckingPlayer::~CheckingPlayer()
{
    if (m_control >= 0)
        close(m_control);
    if (m_rtp >= 0)
        close(m_rtp);
}

bool CheckingPlayer::Play(const std::string& url)
{
    // The URL must carry a port: the host lies between "://" and the next colon, and atoi stops at
    // the slash after the number.
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t colon = url.find(':', hostStart);
    m_control =
        ConnectTcp(url.substr(hostStart, colon - hostStart), std::atoi(url.c_str() + colon + 1));
    const int port = BindPair(&m_rtp);
    if (m_control < 0 || port == 0)
        return false;
    const std::string describe =
        RtspExchange(m_control, "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\n\r\n");
    if (describe.find(" 200 ") == std::string::npos)
        return false;
    const std::string setup = RtspExchange(
        m_control, "SETUP " + RtspTrackUrl(url, describe) +
                       " RTSP/1.0\r\nCSeq: 2\r\nTransport: RTP/AVP;unicast;client_port=" +
                       std::to_string(port) + "-" + std::to_string(port + 1) + "\r\n\r\n");
    const std::string session = RtspField(setup, "Session:");
    return !session.empty() &&
           RtspExchange(m_control,
                        "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + session + "\r\n\r\n")
                   .find(" 200 ") != std::string::npos;
}

double CheckingPlayer::MediaSecondsUntil(std::chrono::steady_clock::time_point end)
{
    uint64_t ticks = 0;
    uint8_t packet[2048];
    while (std::chrono::steady_clock::now() < end) {
        pollfd ready{m_rtp, POLLIN, 0};
        // Waits at most 50 ms, so that a silent stream still lets the loop check the deadline.
        if (poll(&ready, 1, 50) != 1)
            continue;
        const ssize_t size = recv(m_rtp, packet, sizeof packet, 0);
        if (size < 12)
            continue;
        const uint32_t stamp =
            static_cast<uint32_t>(packet[4] << 24 | packet[5] << 16 | packet[6] << 8 | packet[7]);
        // The packets of one picture share its stamp, so only the first of them counts.
        if (m_haveStamp && stamp == m_lastStamp)
            continue;
        ++m_pictures;
        m_lastStamp = stamp;
        // Pictures may come out of display order: the time advances with the latest stamp.
        const uint32_t ahead = stamp - m_latest;
        // Unsigned differences survive the wrap at 2^32. After 900000, stamp 903600 is 3600 ahead
        // and adds 0.04 s; 896400 is 3600 behind and changes nothing; 0 is over a second away both
        // ways and becomes the new base without adding time.
        if (!m_haveStamp || (ahead >= kClockRate && m_latest - stamp >= kClockRate))
            m_latest = stamp;
        else if (ahead != 0 && ahead < kClockRate) {
            ticks += ahead;
            m_latest = stamp;
        }
        m_haveStamp = true;
    }
    return static_cast<double>(ticks) / kClockRate;
}

}  // namespace bench
