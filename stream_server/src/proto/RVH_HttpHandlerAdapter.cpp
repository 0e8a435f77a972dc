#include "proto/RVH_HttpHandlerAdapter.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "proto/RVH_HttpDate.h"
#include "net/RVH_SharedMsgBlock.h"
#include "proto/RVH_HttpResponseMsgBlock.h"

namespace pelliton {

namespace {
// A header line longer than this is cut (its line end too), and a text ends at its first zero
// byte, as the fixed line buffer these lines were once printed into did.
constexpr size_t kLineMax = 511;
// The status line's number and the standard headers the adapter adds.
constexpr int kStandardRoom = 192;

void AppendLine(RVH_Buffer& header, std::initializer_list<std::string_view> parts)
{
    size_t room = kLineMax;
    for (std::string_view part : parts) {
        const size_t size = std::min(strnlen(part.data(), part.size()), room);
        header.add(part.data(), static_cast<int>(size));
        room -= size;
    }
}

void AppendHeader(RVH_Buffer& header, std::string_view name, std::string_view value)
{
    AppendLine(header, {name, ": ", value, "\r\n"});
}

// The index of the first header of that name, or -1.
int FirstHeader(const RVH_HttpMessage& message, std::string_view name)
{
    for (int i = 0; i < message.headerCount(); ++i) {
        const std::string& candidate = message.headerName(i);
        if (candidate.size() == name.size() &&
            strncasecmp(candidate.data(), name.data(), name.size()) == 0)
            return i;
    }
    return -1;
}

std::string_view Decimal(long value, char (&text)[24])
{
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string_view(text, static_cast<size_t>(result.ptr - text));
}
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
    m_reply.clear();
    bool keepAlive = false;
    bool withBody = true;
    if (decoder->rejectStatus() != 0) {
        m_reply.setStatus(decoder->rejectStatus());
    } else if (httpRequest == nullptr || !httpRequest->hasUri()) {
        // A response or a request line without a target: nothing a handler can answer.
        m_reply.setStatus(400);
    } else {
        httpRequest->setClientIp(request.clientIp);
        if (!httpRequest->version().empty())
            m_reply.setVersion(httpRequest->version());
        m_handler->handle(*httpRequest, m_reply);
        keepAlive = httpRequest->isKeepAlive();
        // A HEAD reply announces the body a GET would get, without sending it.
        withBody = httpRequest->method() != "HEAD";
    }
    if (m_reply.getHeaderValue("Connection") == nullptr)
        // A closing reply says so, as HTTP/1.1 clients otherwise expect the connection to stay.
        m_reply.addHeader("Connection", keepAlive ? "Keep-Alive" : "close");
    const bool keep =
        strncasecmp(m_reply.getHeaderValue("Connection")->c_str(), "Keep-Alive", 31) == 0;
    WriteReply(m_reply, response, withBody);
    decoder->reset();
    return keep ? 0 : -1;
}

void RVH_HttpHandlerAdapter::WriteReply(RVH_HttpResponse& reply, RVH_Response& response,
                                        bool withBody)
{
    RVH_Buffer& header = response.getMessage()->header();
    size_t room = kStandardRoom + reply.version().size() + reply.reasonPhrase().size();
    for (int i = 0; i < reply.headerCount(); ++i)
        room += reply.headerName(i).size() + reply.headerValue(i).size() + 4;
    header.expand(static_cast<int>(std::min<size_t>(room, 0x7fffffff)));

    char number[24];
    AppendLine(header, {reply.version(), " ", Decimal(reply.statusCode(), number), " ",
                        reply.reasonPhrase(), "\r\n"});
    // The adapter's own Content-Length, Date and Server replace the handler's first ones.
    const int ownLength = FirstHeader(reply, "Content-Length");
    const int ownDate = FirstHeader(reply, "Date");
    const int ownServer = FirstHeader(reply, "Server");
    for (int i = 0; i < reply.headerCount(); ++i) {
        if (i != ownLength && i != ownDate && i != ownServer)
            AppendHeader(header, reply.headerName(i), reply.headerValue(i));
    }
    // Even an empty body is announced, so a kept connection never waits for more.
    AppendHeader(header, "Content-Length", Decimal(reply.bodyLength(), number));
    AppendHeader(header, "Date", RVH_HttpDate(time(nullptr)));
    if (FirstHeader(reply, "Content-Type") < 0)
        AppendHeader(header, "Content-Type", "text/html; charset=ISO-8859-1");
    AppendHeader(header, "Server", "ravhost");
    header.add("\r\n", 2);
    // The reply, kept for the connection's next request, holds no shared body once it is sent.
    RVH_SharedBytes shared = reply.takeSharedBody();
    if (!withBody)
        return;
    if (shared != nullptr && !shared->empty())
        response.getMessage()->addBlock(new RVH_SharedMsgBlock(std::move(shared)));
    else if (reply.contentLength() > 0)
        response.getMessage()->addBlock(new RVH_HttpResponseMsgBlock(reply.takeContent()));
}

}  // namespace pelliton
