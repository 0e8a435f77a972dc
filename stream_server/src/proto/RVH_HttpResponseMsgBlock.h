// Carries a response's content as a message body, which it owns until the message completes.
#pragma once

#include <string>
#include <utility>

#include "net/RVH_MsgBlock.h"

namespace pelliton {

class RVH_HttpResponseMsgBlock : public RVH_MsgBlock {
public:
    explicit RVH_HttpResponseMsgBlock(std::string content) : m_content(std::move(content)) {}
    const char* data() override { return m_content.data(); }
    int size() override { return static_cast<int>(m_content.size()); }

private:
    std::string m_content;
};

}  // namespace pelliton
