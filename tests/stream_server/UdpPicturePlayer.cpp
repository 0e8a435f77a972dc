/*
 * Collects UDP datagrams on a background thread and works out how many pictures of a sent stream
 * arrived whole or damaged. Start launches the reader, which fills the packet list and the drop
 * counter without a lock; Received and Dropped join the thread before they touch either. Both
 * therefore block until the expected last packet arrives or the socket stays quiet for three
 * seconds. CountPictures then compares the sent and received lists.
 */
#include "UdpPicturePlayer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace testnet {

// Returns the descriptor, which the caller must close, or -1 on failure with *port left unwritten.
// The port in the address stays 0, so the kernel picks a free one and getsockname reads it back.
int BoundUdpSocket(int* port, int receiveBuffer, const char* address)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receiver < 0)
        return -1;
    if (receiveBuffer > 0)
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    if (inet_pton(AF_INET, address, &local.sin_addr) != 1 ||
        bind(receiver, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        close(receiver);
        return -1;
    }
    *port = ntohs(local.sin_port);
    return receiver;
}

ssize_t Datagram::Read(int socket)
{
    // Rebuilt on each call because recvmsg overwrites msg_controllen and the flags; a reused
    // header could leave too little room for control data.
    data = iovec{bytes, sizeof bytes};
    message = msghdr{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    return recvmsg(socket, &message, 0);
}

UdpPicturePlayer::UdpPicturePlayer()
{
    m_socket = BoundUdpSocket(&m_port);
    // Each packet read tells how many the socket has dropped so far.
    const int on = 1;
    if (m_socket >= 0)
        setsockopt(m_socket, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
}

UdpPicturePlayer::~UdpPicturePlayer()
{
    // Join before closing, since the reader still polls this descriptor, and destroying a joinable
    // std::thread terminates the program.
    if (m_reader.joinable())
        m_reader.join();
    if (m_socket >= 0)
        close(m_socket);
}

void UdpPicturePlayer::Start(std::vector<uint8_t> last)
{
    m_reader = std::thread([this, last = std::move(last)] {
        Datagram datagram;
        // If the socket failed to open, poll ignores the negative descriptor and times out, so the
        // thread still ends.
        pollfd ready{m_socket, POLLIN, 0};
        while (poll(&ready, 1, 3000) == 1) {
            const ssize_t got = datagram.Read(m_socket);
            if (got <= 0)
                continue;
            for (cmsghdr* header = CMSG_FIRSTHDR(&datagram.message); header != nullptr;
                 header = CMSG_NXTHDR(&datagram.message, header)) {
                if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SO_RXQ_OVFL) {
                    uint32_t dropped = 0;
                    std::memcpy(&dropped, CMSG_DATA(header), sizeof dropped);
                    // Assigned, not added, because the kernel's counter is cumulative.
                    m_dropped = static_cast<int>(dropped);
                }
            }
            m_received.emplace_back(datagram.bytes, datagram.bytes + got);
            if (m_received.back() == last)
                return;
        }
    });
}

std::vector<std::vector<uint8_t>> UdpPicturePlayer::Received()
{
    if (m_reader.joinable())
        m_reader.join();
    return m_received;
}

int UdpPicturePlayer::Dropped()
{
    if (m_reader.joinable())
        m_reader.join();
    return m_dropped;
}

// A picture ends at the packet with the top bit of byte 1 set. If three packets were sent and one
// is missing or differs, it counts as cut; if none came, it counts as neither. Sent packets need
// at least two bytes.
PictureCount CountPictures(const std::vector<std::vector<uint8_t>>& sent,
                           const std::vector<std::vector<uint8_t>>& received)
{
    // By sequence number: a stream of a few seconds does not wrap it.
    const auto sequence = [](const std::vector<uint8_t>& packet) {
        // Big-endian: bytes 1 and 2 give 258. Packets too short share the key -1.
        return packet.size() < 12 ? -1 : packet[2] << 8 | packet[3];
    };
    std::map<int, const std::vector<uint8_t>*> came;
    for (const auto& packet : received)
        came[sequence(packet)] = &packet;
    PictureCount count;
    bool complete = true;
    bool touched = false;  // a packet of the picture came
    for (const auto& packet : sent) {
        const auto found = came.find(sequence(packet));
        const bool same = found != came.end() && *found->second == packet;
        complete = complete && same;
        touched = touched || found != came.end();
        if ((packet[1] & 0x80) != 0) {
            count.whole += complete ? 1 : 0;
            count.cut += touched && !complete ? 1 : 0;
            complete = true;
            touched = false;
        }
    }
    return count;
}

}  // namespace testnet
