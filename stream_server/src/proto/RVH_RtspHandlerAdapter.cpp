#include "proto/RVH_RtspHandlerAdapter.h"

#include "codec/RVH_RtspRequestDecoder.h"
#include "proto/RtspReplyText.h"

namespace pelliton {

namespace {
// What a client told the server is full waits before it asks again (RFC 2326 12.31).
constexpr char kRetryAfter[] = "Retry-After: 5\r\n";
}  // namespace

std::string RtspBusyText()
{
    return std::string("RTSP/1.0 503 Service Unavailable\r\n") + kRetryAfter;
}

int RVH_RtspHandlerAdapter::start(RVH_Request& request, RVH_Response& response)
{
    m_connection = response.fromId();
    request.setDecoder(new RVH_RtspRequestDecoder());
    return 0;
}

const RVH_HttpRequest& RVH_RtspHandlerAdapter::Decoded(const RVH_Request& request)
{
    static const RVH_HttpRequest kEmpty;
    const auto* decoder = static_cast<const RVH_RtspRequestDecoder*>(request.decoder.get());
    const RVH_HttpRequest* rtspRequest = decoder->request();
    return rtspRequest != nullptr ? *rtspRequest : kEmpty;
}

void RVH_RtspHandlerAdapter::Reply(const RtspExchange& exchange, RVH_Response& response)
{
    const std::string text = RtspReplyText(exchange);
    response.getMessage()->header().append(text.c_str(), static_cast<int>(text.size()));
}

int RVH_RtspHandlerAdapter::handle(RVH_Request& request, RVH_Response& response)
{
    auto* decoder = static_cast<RVH_RtspRequestDecoder*>(request.decoder.get());
    RVH_HttpRequest* rtspRequest = decoder->request();
    if (rtspRequest == nullptr && decoder->rejectStatus() == 0)
        return -1;  // a response or no request line: nothing to answer
    RtspExchange exchange{Decoded(request), m_connection};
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
        m_routed = true;
        m_handler.handle(exchange);
        const std::string& method = rtspRequest->method();
        if (exchange.status == 200 && (method == "PLAY" || method == "TEARDOWN"))
            m_playing = method == "PLAY";
    }
    // A reply the session has sent already (PLAY) is not written again.
    if (!exchange.replied)
        Reply(exchange, response);
    if (malformed)
        return 1;
    request.setDecoder(new RVH_RtspRequestDecoder());
    return 0;
}

int RVH_RtspHandlerAdapter::busy(RVH_Request& request, RVH_Response& response)
{
    RtspExchange exchange{Decoded(request), m_connection};
    exchange.status = 503;
    exchange.headers = kRetryAfter;
    Reply(exchange, response);
    return 1;
}

void RVH_RtspHandlerAdapter::close()
{
    if (m_routed)
        m_handler.ConnectionClosed(m_connection);
}

}  // namespace pelliton
