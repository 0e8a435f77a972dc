#include "proto/RVH_RtspHandlerAdapter.h"

#include "codec/RVH_RtspRequestDecoder.h"
#include "proto/RtspReplyText.h"

namespace pelliton {

int RVH_RtspHandlerAdapter::start(RVH_Request& request, RVH_Response& response)
{
    m_connection = response.fromId();
    m_started = true;
    request.setDecoder(new RVH_RtspRequestDecoder());
    return 0;
}

int RVH_RtspHandlerAdapter::handle(RVH_Request& request, RVH_Response& response)
{
    auto* decoder = static_cast<RVH_RtspRequestDecoder*>(request.decoder.get());
    RVH_HttpRequest* rtspRequest = decoder->request();
    if (rtspRequest == nullptr && decoder->rejectStatus() == 0)
        return -1;  // a response or no request line: nothing to answer
    static const RVH_HttpRequest kEmpty;
    RtspExchange exchange{rtspRequest != nullptr ? *rtspRequest : kEmpty, m_connection};
    exchange.clientIp = request.clientIp;
    exchange.localIp = request.serverIp;
    exchange.serverPort = m_serverPort;
    // A malformed request leaves no telling where the next one begins: what follows it in the
    // input may be the rest of the refused header, so the connection ends with the refusal.
    bool malformed = true;
    if (decoder->rejectStatus() != 0) {
        exchange.status = decoder->rejectStatus();
    } else if (!rtspRequest->hasUri()) {
        exchange.status = 400;
    } else {
        malformed = false;
        m_handler.handle(exchange);
    }
    // A reply the session has sent already (PLAY) is not written again.
    if (!exchange.replied) {
        const std::string text = RtspReplyText(exchange);
        response.getMessage()->header().append(text.c_str(), static_cast<int>(text.size()));
    }
    if (malformed)
        return 1;
    request.setDecoder(new RVH_RtspRequestDecoder());
    return 0;
}

void RVH_RtspHandlerAdapter::close()
{
    if (m_started)
        m_handler.ConnectionClosed(m_connection);
}

}  // namespace pelliton
