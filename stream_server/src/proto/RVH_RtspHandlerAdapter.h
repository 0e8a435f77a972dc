// The connection handler of an RTSP server: installs the RTSP decoder, hands each request to the
// routing handler and writes its reply (RtspReplyText) unless the session has sent it itself.
// The connection stays open for the next request unless one was malformed; its close drops its
// clients. A connection the server has no room for is told so in RTSP's words, with its request's
// CSeq.
#pragma once

#include <atomic>
#include <string>

#include "net/RVH_HandlerFactory.h"
#include "proto/RVH_RtspExHandler.h"

namespace pelliton {

// The busy text of an RTSP server (its lines; the server ends them): a connection it cannot even
// read a request from hears that it is full, with no CSeq to answer.
std::string RtspBusyText();

class RVH_RtspHandlerAdapter : public RVH_Handler {
public:
    RVH_RtspHandlerAdapter(PublishSlotTable& table, int serverPort)
        : m_handler(table), m_serverPort(serverPort)
    {
    }

    int start(RVH_Request& request, RVH_Response& response) override;
    int handle(RVH_Request& request, RVH_Response& response) override;
    void error(RVH_Response&) override {}
    void timeout(RVH_Response&) override {}
    void close() override;
    bool answersBusyRequest() const override { return true; }
    int busy(RVH_Request& request, RVH_Response& response) override;
    bool holdsSlot() const override { return m_playing.load(std::memory_order_relaxed); }

private:
    // The request the decoder holds, or an empty one for a response or a malformed request.
    static const RVH_HttpRequest& Decoded(const RVH_Request& request);
    void Reply(const RtspExchange& exchange, RVH_Response& response);

    RVH_RtspExHandler m_handler;
    int m_serverPort;
    RVH_SessionId m_connection = 0;
    // A request went to the publishes: the close has clients to drop.
    bool m_routed = false;
    // A PLAY succeeded and no TEARDOWN has ended it since; read by the loop between requests.
    std::atomic<bool> m_playing{false};
};

class RVH_RtspHandlerAdapterFactory : public RVH_HandlerFactory {
public:
    RVH_RtspHandlerAdapterFactory(PublishSlotTable& table, int serverPort)
        : m_table(table), m_serverPort(serverPort)
    {
    }
    RVH_Handler* createHandler() override
    {
        return new RVH_RtspHandlerAdapter(m_table, m_serverPort);
    }

private:
    PublishSlotTable& m_table;
    int m_serverPort;
};

}  // namespace pelliton
