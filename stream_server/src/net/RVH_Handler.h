// A protocol's per-connection object, made at accept by the handler factory. Its calls run on
// "work" threads, one at a time per connection; start and handle run on the loop thread instead
// when the handler says they never block.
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
    // True when start and handle return at once without waiting on anything: the loop then
    // calls them itself and spares the hand-off to "work" and back.
    virtual bool runsOnLoop() const { return false; }
    // True when start only sets the connection up (its decoder) and returns at once. Then a burst
    // of new connections does not queue on "work", and each is at once a connection the loop can
    // judge (and close to make room) by what it has sent.
    virtual bool startsOnLoop() const { return true; }
    // True when a connection the server has no room for is answered in the protocol's own words
    // after its first request (busy), not with the server's busy text at once.
    virtual bool answersBusyRequest() const { return false; }
    // Answers the connection's request when the server has no room for it; runs on the loop
    // thread after start, must not block, and closes the connection unless it returns 0.
    virtual int busy(RVH_Request&, RVH_Response&) { return 1; }
    // True while the connection plays a stream: a full server keeps it however quiet it is.
    virtual bool holdsSlot() const { return false; }
};

}  // namespace pelliton
