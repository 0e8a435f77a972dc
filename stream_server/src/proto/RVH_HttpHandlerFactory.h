// Makes the HTTP handler of each connection.
#pragma once

#include "proto/RVH_HttpHandler.h"

namespace pelliton {

class RVH_HttpHandlerFactory {
public:
    virtual ~RVH_HttpHandlerFactory() = default;
    virtual RVH_HttpHandler* createHandler() = 0;
};

}  // namespace pelliton
