// The load of the fan-out benchmark: opens <clients> RTSP connections to one URL, sets each up
// with interleaved TCP transport and PLAY, waits until every client receives media (a server may
// start each client at the next key picture), prints "ready", then reads and drops the media for
// <seconds> in one thread. Prints "clients=<set up> bytes=<received in the window>
// per_client=<bytes> slowest=<bytes of the slowest client>".
// Usage: rtsp_fanout_load <url> <clients> <seconds>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Connect(const std::string& host, int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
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

// Sends one request and reads its reply (headers and a Content-Length body); "" on failure.
std::string Exchange(int fd, const std::string& request)
{
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size()))
        return {};
    std::string reply;
    char byte;
    while (reply.find("\r\n\r\n") == std::string::npos) {
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 5000) != 1 || recv(fd, &byte, 1, 0) != 1)
            return {};
        reply += byte;
    }
    const std::size_t length = reply.find("Content-Length:");
    std::size_t body =
        length == std::string::npos ? 0 : std::strtoul(reply.c_str() + length + 15, nullptr, 10);
    while (body-- > 0 && recv(fd, &byte, 1, MSG_WAITALL) == 1)
        reply += byte;
    return reply;
}

std::string Field(const std::string& text, const std::string& name)
{
    const std::size_t at = text.find(name);
    if (at == std::string::npos)
        return {};
    const std::size_t start = text.find_first_not_of(' ', at + name.size());
    return text.substr(start, text.find_first_of(";\r\n", start) - start);
}

// The SETUP URL of the first medium: its "a=control" against the content base.
std::string TrackUrl(const std::string& url, const std::string& describe)
{
    std::string base = Field(describe, "Content-Base:");
    if (base.empty())
        base = url + "/";
    const std::string control = Field(describe.substr(describe.find("m=video")), "a=control:");
    if (control.rfind("rtsp://", 0) == 0)
        return control;
    return base + (base.back() == '/' ? "" : "/") + control;
}

int SetUp(const std::string& url, const std::string& host, int port)
{
    const int fd = Connect(host, port);
    if (fd < 0)
        return -1;
    const std::string describe =
        Exchange(fd, "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
    if (describe.find(" 200 ") == std::string::npos) {
        close(fd);
        return -1;
    }
    const std::string setup = Exchange(fd, "SETUP " + TrackUrl(url, describe) +
                                               " RTSP/1.0\r\nCSeq: 2\r\nTransport: "
                                               "RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    const std::string session = Field(setup, "Session:");
    if (session.empty() || Exchange(fd, "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " +
                                            session + "\r\nRange: npt=0.000-\r\n\r\n")
                                   .find(" 200 ") == std::string::npos) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s <url> <clients> <seconds>\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const std::size_t hostStart = url.find("://") + 3;
    const std::size_t colon = url.find(':', hostStart);
    const std::string host = url.substr(hostStart, colon - hostStart);
    const int port = std::atoi(url.c_str() + colon + 1);
    const int clients = std::atoi(argv[2]);
    const int epoll = epoll_create1(0);
    std::vector<long long> received;
    for (int i = 0; i < clients; ++i) {
        const int fd = SetUp(url, host, port);
        if (fd < 0)
            continue;
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.u64 = static_cast<uint64_t>(received.size()) << 32 | static_cast<uint32_t>(fd);
        epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event);
        received.push_back(0);
    }
    static char buffer[256 * 1024];
    epoll_event events[64];
    auto readFor = [&](std::chrono::steady_clock::time_point end, bool untilAllReceive) {
        while (std::chrono::steady_clock::now() < end) {
            if (untilAllReceive &&
                std::find(received.begin(), received.end(), 0) == received.end())
                return;
            const int count = epoll_wait(epoll, events, 64, 100);
            for (int i = 0; i < count; ++i) {
                const int fd = static_cast<int>(events[i].data.u64 & 0xffffffffu);
                const ssize_t n = read(fd, buffer, sizeof buffer);
                if (n > 0)
                    received[events[i].data.u64 >> 32] += n;
            }
        }
    };
    readFor(std::chrono::steady_clock::now() + std::chrono::seconds(10), true);
    std::fill(received.begin(), received.end(), 0);
    // The caller starts its measurement at this line: both servers then feed every client.
    printf("ready\n");
    fflush(stdout);
    readFor(std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3])), false);
    long long total = 0;
    for (long long bytes : received)
        total += bytes;
    const long long slowest =
        received.empty() ? 0 : *std::min_element(received.begin(), received.end());
    printf("clients=%zu bytes=%lld per_client=%lld slowest=%lld\n", received.size(), total,
           received.empty() ? 0 : total / static_cast<long long>(received.size()), slowest);
    return 0;
}
