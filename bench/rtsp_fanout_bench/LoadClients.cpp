// The load of the fan-out benchmark: opens <clients> RTSP connections to one URL, sets each up
// with interleaved TCP transport and PLAY, waits until every client receives media (a server may
// start each client at the next key picture), prints "ready", then reads and drops the media for
// <seconds> in one thread. Prints "clients=<set up> bytes=<received in the window>
// per_client=<bytes> slowest=<bytes of the slowest client>".
// Usage: rtsp_fanout_load <url> <clients> <seconds>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "RtspRequests.h"

namespace {

int SetUp(const std::string& url, const std::string& host, int port)
{
    const int fd = bench::ConnectTcp(host, port);
    if (fd < 0)
        return -1;
    const std::string describe = bench::RtspExchange(
        fd, "DESCRIBE " + url + " RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n");
    if (describe.find(" 200 ") == std::string::npos) {
        close(fd);
        return -1;
    }
    const std::string setup =
        bench::RtspExchange(fd, "SETUP " + bench::RtspTrackUrl(url, describe) +
                                    " RTSP/1.0\r\nCSeq: 2\r\nTransport: "
                                    "RTP/AVP/TCP;unicast;interleaved=0-1\r\n\r\n");
    const std::string session = bench::RtspField(setup, "Session:");
    if (session.empty() ||
        bench::RtspExchange(fd, "PLAY " + url + " RTSP/1.0\r\nCSeq: 3\r\nSession: " + session +
                                    "\r\nRange: npt=0.000-\r\n\r\n")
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
            if (untilAllReceive && std::find(received.begin(), received.end(), 0) == received.end())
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
