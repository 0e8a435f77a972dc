// An HTTP response: status code and reason phrase on top of the message.
#pragma once

#include <string>

#include "codec/RVH_HttpMessage.h"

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

private:
    int m_status = 200;
    std::string m_reason = "OK";
};

}  // namespace pelliton
