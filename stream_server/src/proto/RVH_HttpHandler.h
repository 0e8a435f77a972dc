// A plain HTTP handler: one request in, one response out. Wrapped in an RVH_HttpHandlerAdapter,
// which runs it on the connection's "work" task and writes the standard headers.
#pragma once

#include "codec/RVH_HttpRequest.h"
#include "codec/RVH_HttpResponse.h"

namespace pelliton {

class RVH_HttpHandler {
public:
    virtual ~RVH_HttpHandler() = default;
    // Fills the response (status 200 "OK" and the request's version when called); the result
    // is not used.
    virtual int handle(RVH_HttpRequest& request, RVH_HttpResponse& response) = 0;
    virtual void error() {}
    virtual void timeout() {}
    // True when handle returns at once without waiting on anything (see RVH_Handler).
    virtual bool runsOnLoop() const { return false; }
};

}  // namespace pelliton
