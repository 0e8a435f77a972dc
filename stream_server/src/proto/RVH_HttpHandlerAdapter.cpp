#include "proto/RVH_HttpHandlerAdapter.h"

#include <strings.h>

#include <ctime>

#include "proto/RVH_HttpDate.h"
#include "proto/RVH_HttpResponseMsgBlock.h"

namespace pelliton {

namespace {
constexpr int kLineMax = 511;
}  // namespace

int RVH_HttpHandlerAdapter::start(RVH_Request& request, RVH_Response&)
{
    request.setDecoder(new RVH_HttpRequestDecoder());
    return 0;
}

int RVH_HttpHandlerAdapter::handle(RVH_Request& request, RVH_Response& response)
{
    auto* decoder = static_cast<RVH_HttpRequestDecoder*>(request.decoder.get());
    RVH_HttpRequest* httpRequest = decoder->request();
    auto reply = std::make_unique<RVH_HttpResponse>();
    bool keepAlive = false;
    if (decoder->rejectStatus() != 0) {
        reply->setStatus(decoder->rejectStatus());
    } else if (httpRequest == nullptr || !httpRequest->hasUri()) {
        // A response or a request line without a target: nothing a handler can answer.
        reply->setStatus(400);
    } else {
        httpRequest->setClientIp(request.clientIp);
        if (!httpRequest->version().empty())
            reply->setVersion(httpRequest->version());
        m_handler->handle(*httpRequest, *reply);
        keepAlive = httpRequest->isKeepAlive();
    }
    if (reply->getHeaderValue("Connection") == nullptr)
        // A closing reply says so, as HTTP/1.1 clients otherwise expect the connection to stay.
        reply->addHeader("Connection", keepAlive ? "Keep-Alive" : "close");
    const bool keep =
        strncasecmp(reply->getHeaderValue("Connection")->c_str(), "Keep-Alive", 31) == 0;
    WriteReply(std::move(reply), response);
    request.setDecoder(new RVH_HttpRequestDecoder());
    return keep ? 0 : -1;
}

void RVH_HttpHandlerAdapter::WriteReply(std::unique_ptr<RVH_HttpResponse> reply,
                                        RVH_Response& response)
{
    RVH_Buffer& header = response.getMessage()->header();
    char line[kLineMax + 1];
    snprintf(line, sizeof line, "%s %i %s\r\n", reply->version().c_str(), reply->statusCode(),
             reply->reasonPhrase().c_str());
    header.append(line);
    reply->removeHeader("Content-Length");
    // Even an empty body is announced, so a kept connection never waits for more.
    reply->addHeader("Content-Length", std::to_string(reply->contentLength()));
    reply->removeHeader("Date");
    reply->addHeader("Date", RVH_HttpDate(time(nullptr)));
    if (reply->getHeaderValue("Content-Type") == nullptr)
        reply->addHeader("Content-Type", "text/html; charset=ISO-8859-1");
    reply->removeHeader("Server");
    reply->addHeader("Server", "ravhost");
    for (int i = 0; i < reply->headerCount(); ++i) {
        snprintf(line, sizeof line, "%s: %s\r\n", reply->headerName(i).c_str(),
                 reply->headerValue(i).c_str());
        header.append(line);
    }
    header.append("\r\n");
    if (reply->contentLength() > 0)
        response.getMessage()->addBlock(new RVH_HttpResponseMsgBlock(std::move(reply)));
}

}  // namespace pelliton
