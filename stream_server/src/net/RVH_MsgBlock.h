// A body sent after a message's header text; owned by the message's block list.
#pragma once

namespace pelliton {

class RVH_MsgBlock {
public:
    virtual ~RVH_MsgBlock() = default;
    virtual const char* data() = 0;
    virtual int size() = 0;
};

}  // namespace pelliton
