// Runs one RTSP request at a time to its answer on a loop the caller's thread drives: the loop
// runs until the answer, the time bound or a cancel. What the layer needs of the answer is copied
// out, so nothing of the client core outlives the step.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "rtspcore/EventLoop.h"
#include "rtspcore/RtspClientCore.h"

namespace pamiro {

// The User-Agent of every request the layer sends.
constexpr const char* kUserAgent = "Pamiro device layer";

struct RequestAnswer {
    // The client core's result (0 for 200, the status, a negated errno), kTimedOut or kCancelled.
    int result = 0;
    std::string body;
    std::string contentBase;  // Content-Base, else Content-Location
    std::string transport;
};

class RequestRunner {
public:
    static constexpr int kTimedOut = -100000;
    static constexpr int kCancelled = -100001;

    RequestRunner(rtspcore::EventLoop& loop, int timeoutMs);

    // `send` sends one request with the given handler.
    RequestAnswer Run(const std::function<void(rtspcore::RtspClientCore::ResponseHandler)>& send);
    // Any thread: the running step (and every later one) ends as cancelled.
    void Cancel();

private:
    rtspcore::EventLoop& m_loop;
    int m_timeoutMs;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_cancelled{false};
    uint64_t m_step = 0;
};

// The layer's error code of a request result.
uint32_t ErrorOfRequest(int result);
// The device refused the user name or password (or the rights they give) for the request.
bool IsLoginRefusal(int result);

}  // namespace pamiro
