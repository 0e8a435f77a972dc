// What every handler call of one connection sees: its decoder and the two addresses. Owned by the
// connection; the loop thread decodes into it, the connection's task reads it.
#pragma once

#include <memory>

#include "net/RVH_MsgDecoder.h"

namespace pelliton {

struct RVH_Request {
    std::unique_ptr<RVH_MsgDecoder> decoder;
    char clientIp[32] = {};
    int clientPort = 0;
    char serverIp[32] = {};

    // Installs another decoder; the old one is deleted.
    void setDecoder(RVH_MsgDecoder* next) { decoder.reset(next); }
};

}  // namespace pelliton
