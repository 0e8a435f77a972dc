// Cuts one message out of a connection's input, on the loop thread. The connection's request
// record owns it; a protocol adapter replaces it from the connection's own task.
#pragma once

#include "util/RVH_Buffer.h"

namespace pelliton {

class RVH_MsgDecoder {
public:
    virtual ~RVH_MsgDecoder() = default;
    // 0 a complete message is ready, 1 more data is needed, any other value an error (the
    // connection is dropped).
    virtual int decode(RVH_Buffer& input) = 0;
    // True while part of a message has been taken from the input and the rest is awaited.
    virtual bool midMessage() const { return false; }
};

}  // namespace pelliton
