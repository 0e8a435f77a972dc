/*
 * Wires a connection's decoder and its three loop events at construction, and at destruction gives
 * up its queued messages and socket.
 */
#include "net/RVH_Session.h"

#include <sys/socket.h>
#include <unistd.h>

#include "net/RVH_DefaultMsgDecoder.h"

namespace pelliton {

RVH_Session::RVH_Session(RVH_SessionId id, int socket, RVH_IocpMsgQueue* loop)
    : m_id(id), m_socket(socket), m_loop(loop)
{
    m_request.decoder = std::make_unique<RVH_DefaultMsgDecoder>();
    m_readEvent.type = RVH_EVENT_READ;
    m_readEvent.session = this;
    m_writeEvent.type = RVH_EVENT_WRITE;
    m_writeEvent.session = this;
    m_requestEvent.type = RVH_EVENT_REQUEST;
    m_requestEvent.session = this;
}

RVH_Session::~RVH_Session()
{
    m_output.Clear([this](RVH_Message*& message) {
        // Other connections may still hold the message, so only the mark that empties its to-list
        // deletes it.
        if (message->markFailed(m_id))
            delete message;
    });
    closeSocket();
}

void RVH_Session::closeSocket()
{
    if (m_socket < 0)
        return;
    shutdown(m_socket, SHUT_WR);
    close(m_socket);
    // Makes a second call return early.
    m_socket = -1;
}

}  // namespace pelliton
