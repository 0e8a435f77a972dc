/*
 * Carries TCP connections between loopback clients and a target port until a test cuts them. One
 * thread polls the listener, an eventfd and both sockets of each pair, and copies whatever arrives
 * to the other side. The list of pairs belongs to that thread alone; other threads reach it
 * through atomics and the eventfd, which wakes the poll for a cut or a stop. Cutting leaves the
 * listener open, so a client can connect again.
 */
#include "TcpRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>

namespace testpeer {

namespace {

sockaddr_in Loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

// Sets port only on success and returns -1 on failure with the socket closed.
int ListenOnLoopback(int& port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    // The bind used port 0, so the chosen port is known only from getsockname.
    port = ntohs(address.sin_port);
    return fd;
}

int ConnectToLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_in address = Loopback(port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TcpRelay::TcpRelay(int targetPort) : m_targetPort(targetPort)
{
    m_listenFd = ListenOnLoopback(m_port);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_listenFd < 0 || m_wakeFd < 0) {
        // Port 0 reports the failure and no thread is started; Cut and the destructor test
        // joinable for this case.
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { Run(); });
}

TcpRelay::~TcpRelay()
{
    // The flag is set before the wake-up, so the thread finds it when poll returns. The
    // descriptors are closed only after the join, as the thread uses them until then.
    m_stop = true;
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!write(m_wakeFd, &one, sizeof(one));
    }
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        close(m_listenFd);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

std::string TcpRelay::Url(const std::string& path) const
{
    return "rtsp://127.0.0.1:" + std::to_string(m_port) + path;
}

void TcpRelay::Cut()
{
    if (!m_thread.joinable())
        return;
    // Each call takes a number and waits until m_cutsDone reaches it: the third cut waits for 3.
    // Calls from several threads may be served by one closing pass.
    const int asked = ++m_cutsAsked;
    const uint64_t one = 1;
    (void)!write(m_wakeFd, &one, sizeof(one));
    // The wait ends after ten seconds even if the thread has not confirmed the cut.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_cutsDone.load() < asked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void TcpRelay::Run()
{
    std::vector<std::pair<int, int>> pairs;  // (client side, server side)
    while (!m_stop) {
        // Rebuilt on each round: slot 0 is the listener, 1 the eventfd, and pair i has its client
        // at 2 + 2i and its server at 3 + 2i.
        std::vector<pollfd> fds{{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        for (const auto& p : pairs) {
            fds.push_back({p.first, POLLIN, 0});
            fds.push_back({p.second, POLLIN, 0});
        }
        // There is no timeout, so an idle relay notices a stop or a cut only through the eventfd.
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if ((fds[1].revents & POLLIN) != 0) {
            // The read resets the eventfd, or poll would return at once forever. Several writes
            // merge into one wake-up, which is why the cuts are counted separately.
            uint64_t count = 0;
            (void)!read(m_wakeFd, &count, sizeof(count));
            // Read before closing, so a cut asked for during the closing is not marked as done too
            // early.
            const int asked = m_cutsAsked.load();
            if (m_cutsDone.load() < asked) {
                CloseAll(pairs);
                m_carried = 0;
                m_cutsDone = asked;
            }
            // The poll results may refer to sockets just closed, so the next round starts with a
            // fresh list.
            continue;
        }
        const size_t polled = pairs.size();
        std::vector<std::pair<int, int>> open;
        for (size_t i = 0; i < polled; ++i) {
            const auto& p = pairs[i];
            // For pair 1 these are slots 4 and 5. A hang-up or error also makes revents non-zero;
            // Pass then fails in recv and the pair is closed.
            const bool ok = ((fds[2 + 2 * i].revents == 0) || Pass(p.first, p.second)) &&
                            ((fds[3 + 2 * i].revents == 0) || Pass(p.second, p.first));
            if (ok) {
                open.push_back(p);
            } else {
                close(p.first);
                close(p.second);
            }
        }
        pairs.swap(open);
        // New pairs join only after the loop, because they have no slots in this round's fds.
        if ((fds[0].revents & POLLIN) != 0)
            Accept(pairs);
        m_carried = static_cast<int>(pairs.size());
    }
    CloseAll(pairs);
}

void TcpRelay::Accept(std::vector<std::pair<int, int>>& pairs)
{
    const int client = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return;
    // If the target refuses, the client's connection is closed again and the relay goes on
    // listening.
    const int server = ConnectToLoopback(m_targetPort);
    if (server < 0) {
        close(client);
        return;
    }
    pairs.emplace_back(client, server);
}

// Called only after poll reported the source, so recv does not hold up the other pairs. An end of
// stream counts as failure, so one side closing takes down both.
bool TcpRelay::Pass(int from, int to)
{
    char buffer[65536];
    const ssize_t n = recv(from, buffer, sizeof(buffer), 0);
    if (n <= 0)
        return false;
    // Repeats until everything received is passed on, since send may take only part of it.
    for (ssize_t sent = 0; sent < n;) {
        const ssize_t s = send(to, buffer + sent, static_cast<size_t>(n - sent), MSG_NOSIGNAL);
        if (s <= 0)
            return false;
        sent += s;
    }
    return true;
}

void TcpRelay::CloseAll(std::vector<std::pair<int, int>>& pairs)
{
    for (const auto& p : pairs) {
        shutdown(p.first, SHUT_RDWR);
        shutdown(p.second, SHUT_RDWR);
        close(p.first);
        close(p.second);
    }
    pairs.clear();
}

}  // namespace testpeer
