// Carries a response's content as a message body straight from the response, which it owns
// until the message completes.
#pragma once

#include <memory>

#include "codec/RVH_HttpResponse.h"
#include "net/RVH_MsgBlock.h"

namespace pelliton {

class RVH_HttpResponseMsgBlock : public RVH_MsgBlock {
public:
    explicit RVH_HttpResponseMsgBlock(std::unique_ptr<RVH_HttpResponse> response)
        : m_response(std::move(response))
    {
    }
    const char* data() override { return m_response->content().data(); }
    int size() override { return m_response->contentLength(); }

private:
    std::unique_ptr<RVH_HttpResponse> m_response;
};

}  // namespace pelliton
