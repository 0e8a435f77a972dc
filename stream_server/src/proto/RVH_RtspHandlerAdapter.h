// The connection handler of an RTSP server: installs the RTSP decoder, hands each request to the
// routing handler and writes its reply (RtspReplyText) unless the session has sent it itself.
// The connection stays open for the next request unless one was malformed; its close drops its
// clients.
#pragma once

#include "net/RVH_HandlerFactory.h"
#include "proto/RVH_RtspExHandler.h"

namespace pelliton {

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

private:
    RVH_RtspExHandler m_handler;
    int m_serverPort;
    RVH_SessionId m_connection = 0;
    bool m_started = false;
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
