// Makes the handler of each accepted connection and the server's one completion handler.
#pragma once

#include "net/RVH_DefaultCompletionHandler.h"
#include "net/RVH_Handler.h"

namespace pelliton {

class RVH_HandlerFactory {
public:
    virtual ~RVH_HandlerFactory() = default;
    virtual RVH_Handler* createHandler() = 0;
    virtual RVH_CompletionHandler* createCompletionHandler()
    {
        return new RVH_DefaultCompletionHandler();
    }
};

}  // namespace pelliton
