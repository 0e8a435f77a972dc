/*
 * Turns a finished exchange into the bytes of its reply; the status decides how much of the
 * exchange's headers and body goes out.
 */
#include "proto/RtspReplyText.h"

#include <ctime>

#include "codec/RVH_RtspReasons.h"
#include "proto/RVH_HttpDate.h"

namespace pelliton {

std::string RtspReplyText(const RtspExchange& exchange)
{
    // Every reply, errors included, carries the request's CSeq (RFC 2326 12.17).
    const std::string cseq = exchange.Header("CSeq");
    std::string text =
        "RTSP/1.0 " + std::to_string(exchange.status) + " " + RVH_RtspReason(exchange.status) +
        "\r\nCSeq: " + (cseq.empty() ? "0" : cseq) + "\r\nDate: " + RVH_HttpDate(time(nullptr)) +
        "\r\nServer: RVH Media Server\r\n";
    // Other statuses drop the exchange's header lines.
    if (exchange.status == 200 || exchange.status == 405 || exchange.status == 503)
        text += exchange.headers;
    // Only a 200 carries a body; both branches write the blank line that ends the headers.
    if (exchange.status == 200 && !exchange.body.empty())
        text +=
            "Content-Length: " + std::to_string(exchange.body.size()) + "\r\n\r\n" + exchange.body;
    else
        text += "\r\n";
    return text;
}

}  // namespace pelliton
