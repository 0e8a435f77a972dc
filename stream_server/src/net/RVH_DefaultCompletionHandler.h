// The completion handler used when a protocol brings none: it only frees the message.
#pragma once

#include "net/RVH_CompletionHandler.h"

namespace pelliton {

class RVH_DefaultCompletionHandler : public RVH_CompletionHandler {
public:
    void completionMessage(RVH_Message* message) override { delete message; }
    bool runsOnLoop() const override { return true; }
};

}  // namespace pelliton
