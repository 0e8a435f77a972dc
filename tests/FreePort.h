// TCP ports for test and benchmark servers and peers. A server that binds port 0 and reports its
// port needs none of this; a port held here is never another process's; a port found free is only
// for a peer program that must be told its port before it binds.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>
#include <set>

namespace testenv {

// A TCP port this object holds from its construction to its end: bound to port 0, the kernel's
// pick, so no other process can take it. While it does not listen a connection to it is refused (a
// closed port); once it listens it is a port someone else holds.
class HeldTcpPort {
public:
    explicit HeldTcpPort(uint32_t address = INADDR_LOOPBACK) : m_fd(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in bound{};
        bound.sin_family = AF_INET;
        bound.sin_addr.s_addr = htonl(address);
        socklen_t length = sizeof bound;
        if (m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            m_port = ntohs(bound.sin_port);
    }
    ~HeldTcpPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    HeldTcpPort(const HeldTcpPort&) = delete;
    HeldTcpPort& operator=(const HeldTcpPort&) = delete;

    // 0 when no port could be taken.
    int Port() const { return m_port; }
    bool Listen() { return m_port > 0 && listen(m_fd, 1) == 0; }

private:
    int m_fd;
    int m_port = 0;
};

// Whether a server could listen on `port` of every address now.
inline bool TcpPortIsFree(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool free = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return free;
}

// Picked below the kernel's range for outgoing connections (32768 and up by default): a port from
// that range may be taken as the local end of some client's connection between this pick and the
// server's bind, which with many peers running side by side happens. A process is never given the
// same port twice (its servers may start after all their ports were picked). Falls back to a port
// the kernel names.
inline int FreeTcpPort()
{
    static std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(getpid()));
    static std::set<int> given;
    static std::mutex guard;
    const std::lock_guard<std::mutex> lock(guard);
    std::uniform_int_distribution<int> below(20000, 32000);
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int port = below(random);
        if (given.count(port) == 0 && TcpPortIsFree(port)) {
            given.insert(port);
            return port;
        }
    }
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

}  // namespace testenv
