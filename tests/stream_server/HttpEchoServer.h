// An HTTP server on 127.0.0.1 with an echo handler, for the tests and the load run: "/echo"
// returns the request body, "/missing" answers 404 with no body, anything else "hello".
#pragma once

#include <atomic>
#include <memory>

#include "net/RVH_TcpServer.h"
#include "proto/RVH_HttpHandlerAdapterFactory.h"

namespace httptest {

struct EchoCounters {
    std::atomic<int> timeouts{0};
};

class EchoHandler : public pelliton::RVH_HttpHandler {
public:
    explicit EchoHandler(EchoCounters& counters) : m_counters(counters) {}
    int handle(pelliton::RVH_HttpRequest& request, pelliton::RVH_HttpResponse& response) override
    {
        if (request.path() == "/echo") {
            response.appendContent(request.content().data(), request.contentLength());
            if (const std::string* type = request.getHeaderValue("Content-Type"))
                response.addHeader("Content-Type", *type);
        } else if (request.path() == "/missing") {
            response.setStatus(404);
        } else {
            response.appendContent("hello", 5);
        }
        return 0;
    }
    void timeout() override { ++m_counters.timeouts; }

private:
    EchoCounters& m_counters;
};

class EchoFactory : public pelliton::RVH_HttpHandlerFactory {
public:
    explicit EchoFactory(EchoCounters& counters) : m_counters(counters) {}
    pelliton::RVH_HttpHandler* createHandler() override { return new EchoHandler(m_counters); }

private:
    EchoCounters& m_counters;
};

inline std::unique_ptr<pelliton::RVH_TcpServer> MakeEchoServer(EchoCounters& counters)
{
    return std::make_unique<pelliton::RVH_TcpServer>(
        0, new pelliton::RVH_HttpHandlerAdapterFactory(new EchoFactory(counters)));
}

}  // namespace httptest
