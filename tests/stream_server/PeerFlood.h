// Peers that send and never read: each connection sends one request over and over, as fast as the
// server takes it, with a small receive buffer it never empties; and the process's resident
// memory, which such peers must not raise far.
#pragma once

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackClient.h"

namespace testnet {

// The receive buffer of a flooding peer: the server's replies fill it at once.
constexpr int kFloodReceiveBuffer = 4096;
constexpr int kFloodSendBuffer = 4096;

// The process's resident memory in KiB; -1 when it cannot be read.
inline long ResidentKiB()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return -1;
    long size = 0;
    long resident = -1;
    if (std::fscanf(file, "%ld %ld", &size, &resident) != 2)
        resident = -1;
    std::fclose(file);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The highest resident memory seen over `window`. A measuring window, not a wait for a
// condition: what the server took in before the peers stopped shows within it in what it holds.
inline long PeakResidentKiB(std::chrono::milliseconds window = std::chrono::milliseconds(1500))
{
    long peak = ResidentKiB();
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        peak = std::max(peak, ResidentKiB());
    }
    return peak;
}

// Sends `request` on every peer, `times` over, until each has sent them all or none could send
// anything for `stallMs` (the server reads from them no more); the requests sent in all.
inline long Flood(const std::vector<std::unique_ptr<LoopbackClient>>& peers,
                  const std::string& request, long times, int stallMs = 1000)
{
    std::string block;
    for (int i = 0; i < 64; ++i)
        block += request;
    const long total = times * static_cast<long>(request.size());
    // The kernel holds little of what a peer sends: what the server does not read stops it.
    for (const auto& peer : peers)
        setsockopt(peer->fd(), SOL_SOCKET, SO_SNDBUF, &kFloodSendBuffer, sizeof kFloodSendBuffer);
    std::vector<long> sent(peers.size(), 0);
    std::vector<bool> closed(peers.size(), false);  // by the server
    for (;;) {
        std::vector<pollfd> waiting;
        bool progress = false;
        for (std::size_t i = 0; i < peers.size(); ++i) {
            if (sent[i] >= total || closed[i] || !peers[i]->connected())
                continue;
            const std::size_t offset = static_cast<std::size_t>(sent[i]) % request.size();
            const ssize_t n = send(peers[i]->fd(), block.data() + offset, block.size() - offset,
                                   MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent[i] += n;
                progress = true;
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                closed[i] = true;
            } else {
                waiting.push_back({peers[i]->fd(), POLLOUT, 0});
            }
        }
        if (progress)
            continue;
        // A measuring window: no peer can send while the server reads none of them.
        if (waiting.empty() || poll(waiting.data(), waiting.size(), stallMs) <= 0)
            break;
    }
    long requests = 0;
    for (long bytes : sent)
        requests += bytes / static_cast<long>(request.size());
    return requests;
}

// Floods `count` peers made by `connect` (null when one cannot connect) with `request`, `times`
// over each, then does it again with new peers: the most the resident memory rose over the
// process's before the first round, or -1 when a peer could not connect. The second round shows
// that what the first peers cost came back once they closed, as it would add to it otherwise.
inline long FloodRise(const std::function<std::unique_ptr<LoopbackClient>()>& connect, int count,
                      const std::string& request, long times)
{
    const long before = ResidentKiB();
    long rise = 0;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<LoopbackClient>> peers;
        for (int i = 0; i < count; ++i) {
            peers.push_back(connect());
            if (peers.back() == nullptr)
                return -1;
        }
        Flood(peers, request, times);
        rise = std::max(rise, PeakResidentKiB() - before);
    }
    return rise;
}

}  // namespace testnet
