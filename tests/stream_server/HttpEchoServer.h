// An HTTP server on 127.0.0.1 with an echo handler, for the tests and the load run: "/echo"
// returns the request body, "/missing" answers 404 with no body, anything else "hello". The
// handler runs on "work" threads, or on the loop thread when onLoop is set.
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
    EchoHandler(EchoCounters& counters, bool onLoop) : m_counters(counters), m_onLoop(onLoop) {}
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
    bool runsOnLoop() const override { return m_onLoop; }

private:
    EchoCounters& m_counters;
    bool m_onLoop;
};

class EchoFactory : public pelliton::RVH_HttpHandlerFactory {
public:
    EchoFactory(EchoCounters& counters, bool onLoop) : m_counters(counters), m_onLoop(onLoop) {}
    pelliton::RVH_HttpHandler* createHandler() override
    {
        return new EchoHandler(m_counters, m_onLoop);
    }

private:
    EchoCounters& m_counters;
    bool m_onLoop;
};

inline std::unique_ptr<pelliton::RVH_TcpServer> MakeEchoServer(EchoCounters& counters,
                                                               bool onLoop = false)
{
    return std::make_unique<pelliton::RVH_TcpServer>(
        0, new pelliton::RVH_HttpHandlerAdapterFactory(new EchoFactory(counters, onLoop)));
}

}  // namespace httptest
