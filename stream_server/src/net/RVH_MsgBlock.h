// A body sent after a message's header text; owned by the message's block list.
#pragma once

namespace pelliton {

class RVH_MsgBlock {
public:
    virtual ~RVH_MsgBlock() = default;
    virtual const char* data() = 0;
    virtual int size() = 0;
    // What the block holds in memory on its own account while its message waits.
    virtual int cost() { return size(); }
};

}  // namespace pelliton
