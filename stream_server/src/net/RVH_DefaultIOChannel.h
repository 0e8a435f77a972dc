// The plain socket channel: non-blocking reads into the connection's input and gathered sends
// that never raise SIGPIPE when the peer has gone.
#pragma once

#include "net/RVH_IOChannel.h"

namespace pelliton {

class RVH_DefaultIOChannel : public RVH_IOChannel {
public:
    int init(int socket) override;
    int receive(RVH_Session& session) override;
    int writev(const iovec* buffers, int count) override;
    bool drained() const override { return m_drained; }

protected:
    int m_socket = -1;
    bool m_drained = false;
};

}  // namespace pelliton
