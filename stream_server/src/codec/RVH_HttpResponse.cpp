/*
 * Sets a status together with its phrase and lets a shared body take the place of the content.
 */
#include "codec/RVH_HttpResponse.h"

#include "codec/RVH_HttpReasons.h"

namespace pelliton {

void RVH_HttpResponse::setStatus(int code)
{
    m_status = code;
    m_reason = RVH_HttpReasonPhrase(code);
}

void RVH_HttpResponse::clear()
{
    RVH_HttpMessage::clear();
    m_status = 200;
    m_reason = "OK";
    m_sharedBody.reset();
}

int RVH_HttpResponse::bodyLength() const
{
    // An empty shared body still counts, giving 0 whatever the content holds.
    return m_sharedBody != nullptr ? static_cast<int>(m_sharedBody->size()) : contentLength();
}

}  // namespace pelliton
