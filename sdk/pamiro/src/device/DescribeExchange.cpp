/*
 * Turns a DESCRIBE into a blocking call by sending it on a private event loop and waiting for the
 * runner's answer. The runner works on that loop, so the loop must be built first.
 */
#include "device/DescribeExchange.h"

#include "Pamiro.h"
#include "rtspcore/RtspClientCore.h"

namespace pamiro {

DescribeExchange::DescribeExchange(int timeoutMs)
    : m_timeoutMs(timeoutMs), m_runner(m_loop, timeoutMs)
{
}

uint32_t DescribeExchange::Run(const std::string& url, const std::string& user,
                               const std::string& password, std::string& sdp)
{
    if (!m_loop.IsValid()) {
        return PAMIRO_ERR_INTERNAL;
    }
    const RequestAnswer answer = [&] {
        // The client (and its socket) ends with this step, so a cancel leaves no connection open.
        rtspcore::RtspClientCore client(m_loop, url, kUserAgent, 0);
        client.SetCredentials(user, password);
        // Widened before multiplying, so a long timeout cannot overflow int: 5000 ms becomes
        // 5000000 µs.
        client.SetConnectTimeoutUs(static_cast<int64_t>(m_timeoutMs) * 1000);
        return m_runner.Run([&](auto handler) { client.SendDescribe(std::move(handler)); });
    }();
    // The caller's text changes only on success; after a failure it keeps what it held.
    if (answer.result == 0) {
        sdp = answer.body;
    }
    return ErrorOfRequest(answer.result);
}

void DescribeExchange::Cancel()
{
    m_runner.Cancel();
}

uint32_t DescribeOnce(const std::string& url, const std::string& user, const std::string& password,
                      int timeoutMs, std::string& sdp)
{
    DescribeExchange exchange(timeoutMs);
    return exchange.Run(url, user, password, sdp);
}

}  // namespace pamiro
