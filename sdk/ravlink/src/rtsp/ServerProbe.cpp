/*
 * Finds out whether a server takes TCP connections, without speaking RTSP to it. RtspServerAddress
 * cuts host and port out of a URL; ReachServer resolves the host and tries its addresses in turn
 * until one accepts or refuses. A connection that is made is watched briefly before it counts as
 * accepted.
 */
#include "rtsp/ServerProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ravlink {

namespace {

constexpr int kDefaultRtspPort = 554;
constexpr std::chrono::milliseconds kSettleTime{200};

// A server that is going down may still complete a handshake (the system does, for the listening
// socket's queue) and then resets the connection: one that is there keeps it open and quiet until
// it is asked something.
bool DropsAtOnce(int fd)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // No event within the settle time means the connection stayed open and quiet.
    if (poll(&p, 1, static_cast<int>(kSettleTime.count())) != 1)
        return false;
    char byte = 0;
    // Readable data alone is no drop: recv gives 0 at an orderly close and -1 on an error, but 1
    // when the server sent something.
    return (p.revents & (POLLERR | POLLHUP | POLLRDHUP)) != 0 || recv(fd, &byte, 1, 0) <= 0;
}

ServerReach ConnectWithin(const addrinfo& address, std::chrono::milliseconds bound)
{
    const int fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (fd < 0)
        return ServerReach::Silent;
    int error = connect(fd, address.ai_addr, address.ai_addrlen) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        // A non-blocking connect reports its end as writability, whether it worked or not;
        // SO_ERROR then holds the outcome, 0 for a connection. It overwrites EINPROGRESS in error.
        pollfd p{fd, POLLOUT, 0};
        socklen_t length = sizeof(error);
        if (poll(&p, 1, static_cast<int>(bound.count())) != 1 ||
            getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = ETIMEDOUT;
    }
    // A connection dropped at once is reported like a refused one.
    if (error == 0 && DropsAtOnce(fd))
        error = ECONNREFUSED;
    close(fd);
    return error == 0              ? ServerReach::Accepting
           : error == ECONNREFUSED ? ServerReach::Refusing
                                   : ServerReach::Silent;
}

}  // namespace

RtspServerAddress::RtspServerAddress(const std::string& url)
{
    const std::size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos)
        return;
    const std::size_t start = schemeEnd + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    // The last '@' ends the user information, so a password may itself contain one.
    const std::size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority.erase(0, at + 1);
    std::size_t portColon = std::string::npos;
    // An IPv6 literal has colons of its own, so the port is looked for only behind the bracket:
    // "[::1]:8554" has its bracket at 4, which gives host "::1" and port 8554.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t bracket = authority.find(']');
        if (bracket == std::string::npos)
            return;
        host = authority.substr(1, bracket - 1);
        if (bracket + 1 < authority.size() && authority[bracket + 1] == ':')
            portColon = bracket + 1;
    } else {
        portColon = authority.find(':');
        host = authority.substr(0, portColon);
    }
    port = portColon == std::string::npos ? kDefaultRtspPort
                                          : std::atoi(authority.c_str() + portColon + 1);
    if (host.empty() || port <= 0 || port > 65535) {
        host.clear();
        port = 0;
    }
}

ServerReach ReachServer(const std::string& host, int port, std::chrono::milliseconds bound)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // An empty host is caught here because getaddrinfo would take an empty name differently from
    // an unknown one.
    if (host.empty() ||
        getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return ServerReach::Unresolved;
    // The first address that answers at all decides.
    ServerReach reach = ServerReach::Silent;
    // Only a silent address leads on to the next, and each gets the whole bound: two silent ones
    // at 1000 ms take up to 2000.
    for (const addrinfo* a = found; a != nullptr && reach == ServerReach::Silent; a = a->ai_next)
        reach = ConnectWithin(*a, bound);
    freeaddrinfo(found);
    return reach;
}

}  // namespace ravlink
