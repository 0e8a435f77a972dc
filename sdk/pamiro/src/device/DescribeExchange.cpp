#include "device/DescribeExchange.h"

#include "Pamiro.h"
#include "device/RequestRunner.h"
#include "rtspcore/EventLoop.h"
#include "rtspcore/RtspClientCore.h"

namespace pamiro {

uint32_t DescribeOnce(const std::string& url, const std::string& user, const std::string& password,
                      int timeoutMs, std::string& sdp)
{
    rtspcore::EventLoop loop;
    if (!loop.IsValid()) {
        return PAMIRO_ERR_INTERNAL;
    }
    RequestRunner runner(loop, timeoutMs);
    rtspcore::RtspClientCore client(loop, url, kUserAgent, 0);
    client.SetCredentials(user, password);
    client.SetConnectTimeoutUs(static_cast<int64_t>(timeoutMs) * 1000);
    const RequestAnswer answer =
        runner.Run([&](auto handler) { client.SendDescribe(std::move(handler)); });
    if (answer.result == 0) {
        sdp = answer.body;
    }
    return ErrorOfRequest(answer.result);
}

}  // namespace pamiro
