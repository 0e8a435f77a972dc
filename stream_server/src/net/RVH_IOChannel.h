// One connection's socket I/O, made at accept by the channel factory and used by the loop thread
// (init runs on the connection's start task). transmit gathers the queued messages; the
// subclasses move the bytes.
#pragma once

#include <sys/uio.h>

namespace pelliton {

class RVH_Session;

class RVH_IOChannel {
public:
    static constexpr int kMaxPieces = 16;

    virtual ~RVH_IOChannel() = default;
    // 0 on success.
    virtual int init(int socket) = 0;
    // Bytes received into the connection's input, 0 when the peer closed, below 0 on error.
    virtual int receive(RVH_Session& session) = 0;
    // Whether the last receive emptied the socket (so the loop waits for its next report
    // instead of reading again); false when the channel cannot tell.
    virtual bool drained() const { return false; }
    // Sends the front of the connection's output list in gathers of at most 16 pieces; bytes
    // sent, or at most 0 (errno tells why).
    int transmit(RVH_Session& session);
    // One gathered send; bytes or -1 (errno set).
    virtual int writev(const iovec* buffers, int count) = 0;

private:
    static int Gather(RVH_Session& session, iovec* pieces);
};

}  // namespace pelliton
