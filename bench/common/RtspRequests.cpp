/*
 * Carries RTSP requests over a plain IPv4 socket and picks values out of the replies by text
 * search. A client connects, exchanges a DESCRIBE, and passes the reply to RtspTrackUrl, which
 * finds its parts with RtspField.
 */
#include "RtspRequests.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace bench {

// The host is a numeric IPv4 address, as no name is looked up. The caller closes the returned
// descriptor.
int ConnectTcp(const std::string& host, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string RtspExchange(int fd, const std::string& request)
{
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return {};
    std::string reply;
    char byte;
    // Reads single bytes so that nothing beyond the blank line is taken from the socket before the
    // body's length is known.
    while (reply.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1 || recv(fd, &byte, 1, 0) != 1)
            return {};
        reply += byte;
    }
    const std::size_t length = reply.find("Content-Length:");
    // 15 is the length of "Content-Length:"; strtoul skips the blank after it.
    std::size_t body =
        length == std::string::npos ? 0 : std::strtoul(reply.c_str() + length + 15, nullptr, 10);
    while (body-- > 0 && recv(fd, &byte, 1, MSG_WAITALL) == 1)
        reply += byte;
    return reply;
}

std::string RtspField(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name);
    if (at == std::string::npos)
        return {};
    const std::size_t start = text.find_first_not_of(' ', at + name.size());
    return text.substr(start, text.find_first_of(";\r\n", start) - start);
}

std::string RtspTrackUrl(const std::string& url, const std::string& describe)
{
    std::string base = RtspField(describe, "Content-Base:");
    if (base.empty())
        base = url + "/";
    // Searching from the video section on passes over an "a=control:" of the session or of an
    // earlier medium.
    const std::size_t video = describe.find("m=video");
    const std::string control =
        RtspField(video == std::string::npos ? describe : describe.substr(video), "a=control:");
    // An absolute control is already the full URL; a relative one is joined to the base with
    // exactly one slash added if needed.
    if (control.rfind("rtsp://", 0) == 0)
        return control;
    return base + (base.back() == '/' ? "" : "/") + control;
}

}  // namespace bench
