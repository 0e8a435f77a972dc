// Receives every message once all its addressees have sent it or failed; runs on the single "act"
// executor thread and owns the message from then on.
#pragma once

#include "net/RVH_Message.h"

namespace pelliton {

class RVH_CompletionHandler {
public:
    virtual ~RVH_CompletionHandler() = default;
    virtual void completionMessage(RVH_Message* message) = 0;
};
}  // namespace pelliton
