// Turns an RVH_HttpHandler into the connection handler of the server: installs the HTTP decoder,
// runs the handler on each decoded request and writes its response with the standard headers.
// Runs on the connection's "work" task, or on the loop thread when the handler never blocks.
// The decoder and the response object serve every request of the connection in turn.
#pragma once

#include <memory>

#include "codec/RVH_HttpRequestDecoder.h"
#include "codec/RVH_HttpResponse.h"
#include "net/RVH_Handler.h"
#include "proto/RVH_HttpHandler.h"

namespace pelliton {

class RVH_HttpHandlerAdapter : public RVH_Handler {
public:
    // Takes the handler.
    explicit RVH_HttpHandlerAdapter(RVH_HttpHandler* handler) : m_handler(handler) {}

    int start(RVH_Request& request, RVH_Response& response) override;
    // 0 keeps the connection when the reply says Keep-Alive, else -1 (closed once written).
    int handle(RVH_Request& request, RVH_Response& response) override;
    void error(RVH_Response&) override { m_handler->error(); }
    void timeout(RVH_Response&) override { m_handler->timeout(); }
    void close() override {}
    bool runsOnLoop() const override { return m_handler->runsOnLoop(); }

private:
    // Writes the header block and, unless told not to, hands the content to the message.
    static void WriteReply(RVH_HttpResponse& reply, RVH_Response& response, bool withBody);

    std::unique_ptr<RVH_HttpHandler> m_handler;
    RVH_HttpResponse m_reply;
};

}  // namespace pelliton
