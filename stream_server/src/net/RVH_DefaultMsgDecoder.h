// The decoder a connection starts with: every read is one message, moved out of the input whole.
#pragma once

#include "net/RVH_MsgDecoder.h"

namespace pelliton {

class RVH_DefaultMsgDecoder : public RVH_MsgDecoder {
public:
    int decode(RVH_Buffer& input) override;
    RVH_Buffer& message() { return m_message; }

private:
    RVH_Buffer m_message;
};

}  // namespace pelliton
