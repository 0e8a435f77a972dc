#include "UdpPicturePlayer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

namespace testnet {

int BoundUdpSocket(int* port, int receiveBuffer)
{
    const int receiver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (receiver < 0)
        return -1;
    if (receiveBuffer > 0)
        setsockopt(receiver, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(receiver);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return receiver;
}

UdpPicturePlayer::UdpPicturePlayer()
{
    m_socket = BoundUdpSocket(&m_port);
}

UdpPicturePlayer::~UdpPicturePlayer()
{
    if (m_reader.joinable())
        m_reader.join();
    if (m_socket >= 0)
        close(m_socket);
}

void UdpPicturePlayer::Start(std::vector<uint8_t> last)
{
    m_reader = std::thread([this, last = std::move(last)] {
        uint8_t buffer[2048];
        pollfd ready{m_socket, POLLIN, 0};
        while (poll(&ready, 1, 3000) == 1) {
            const ssize_t got = recv(m_socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                continue;
            m_received.emplace_back(buffer, buffer + got);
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

int WholePictures(const std::vector<std::vector<uint8_t>>& sent,
                  const std::vector<std::vector<uint8_t>>& received)
{
    // By sequence number: a stream of a few seconds does not wrap it.
    const auto sequence = [](const std::vector<uint8_t>& packet) {
        return packet.size() < 12 ? -1 : packet[2] << 8 | packet[3];
    };
    std::map<int, const std::vector<uint8_t>*> came;
    for (const auto& packet : received)
        came[sequence(packet)] = &packet;
    int whole = 0;
    bool complete = true;
    for (const auto& packet : sent) {
        const auto found = came.find(sequence(packet));
        complete = complete && found != came.end() && *found->second == packet;
        if ((packet[1] & 0x80) != 0) {
            whole += complete ? 1 : 0;
            complete = true;
        }
    }
    return whole;
}

}  // namespace testnet
