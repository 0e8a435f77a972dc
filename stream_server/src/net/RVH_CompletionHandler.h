// Receives every message once all its addressees have sent it or failed; runs on the single "act"
// executor thread (or on the loop thread when it never blocks) and owns the message from then on.
#pragma once

#include "net/RVH_Message.h"

namespace pelliton {

class RVH_CompletionHandler {
public:
    virtual ~RVH_CompletionHandler() = default;
    virtual void completionMessage(RVH_Message* message) = 0;
    // True when completionMessage returns at once without waiting on anything: the loop then
    // calls it itself and spares the hand-off to "act".
    virtual bool runsOnLoop() const { return false; }
};
}  // namespace pelliton
