// One authenticated DESCRIBE of a URL on a loop of its own, on the caller's thread: how the layer
// logs in and reads a channel's description when no stream of it is running. Another thread may
// cancel the exchange, which then closes its connection and ends at once.
#pragma once

#include <cstdint>
#include <string>

#include "device/RequestRunner.h"
#include "rtspcore/EventLoop.h"

namespace pamiro {

class DescribeExchange {
public:
    explicit DescribeExchange(int timeoutMs);
    DescribeExchange(const DescribeExchange&) = delete;
    DescribeExchange& operator=(const DescribeExchange&) = delete;

    // The layer's error code (PAMIRO_ERR_CANCELLED after a cancel); `sdp` receives the
    // description on success.
    uint32_t Run(const std::string& url, const std::string& user, const std::string& password,
                 std::string& sdp);
    // Any thread, before or during Run.
    void Cancel();

private:
    int m_timeoutMs;
    rtspcore::EventLoop m_loop;
    RequestRunner m_runner;
};

// A DESCRIBE that nobody cancels.
uint32_t DescribeOnce(const std::string& url, const std::string& user, const std::string& password,
                      int timeoutMs, std::string& sdp);

}  // namespace pamiro
