#include "codec/RVH_HttpResponse.h"

#include "codec/RVH_HttpReasons.h"

namespace pelliton {

void RVH_HttpResponse::setStatus(int code)
{
    m_status = code;
    m_reason = RVH_HttpReasonPhrase(code);
}

}  // namespace pelliton
