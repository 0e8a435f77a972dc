// A protocol's per-connection object, made at accept by the handler factory. Its calls run on
// "work" threads, one at a time per connection.
#pragma once

#include "net/RVH_Request.h"
#include "net/RVH_Response.h"

namespace pelliton {

class RVH_Handler {
public:
    virtual ~RVH_Handler() = default;
    // 0 keeps the connection; any other value closes it once this response is written.
    virtual int start(RVH_Request& request, RVH_Response& response) = 0;
    virtual int handle(RVH_Request& request, RVH_Response& response) = 0;
    // May add messages for other connections: this connection's id is no longer valid.
    virtual void error(RVH_Response& response) = 0;
    virtual void timeout(RVH_Response& response) = 0;
    virtual void close() = 0;
};

}  // namespace pelliton
