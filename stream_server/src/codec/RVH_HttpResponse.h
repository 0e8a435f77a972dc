// An HTTP response: status code and reason phrase on top of the message.
#pragma once

#include <string>
#include <utility>

#include "codec/RVH_HttpMessage.h"
#include "util/RVH_SharedBytes.h"

namespace pelliton {

class RVH_HttpResponse : public RVH_HttpMessage {
public:
    RVH_HttpResponse() : RVH_HttpMessage(RESPONSE) {}

    int statusCode() const { return m_status; }
    void setStatusCode(int code) { m_status = code; }
    const std::string& reasonPhrase() const { return m_reason; }
    // At most 127 characters are kept.
    void setReasonPhrase(const std::string& reason) { m_reason = reason.substr(0, 127); }
    // The code and its phrase from the reason table.
    void setStatus(int code);
    // Back to a fresh response: 200 "OK", no headers, no content.
    void clear();

    // A body that stays with its owner and is sent from there, in place of the content; none
    // when null.
    void setSharedBody(RVH_SharedBytes body) { m_sharedBody = std::move(body); }
    // Hands the shared body over, leaving none.
    RVH_SharedBytes takeSharedBody() { return std::move(m_sharedBody); }
    // The bytes of the body, shared or not.
    int bodyLength() const;

private:
    RVH_SharedBytes m_sharedBody;
    int m_status = 200;
    std::string m_reason = "OK";
};

}  // namespace pelliton
