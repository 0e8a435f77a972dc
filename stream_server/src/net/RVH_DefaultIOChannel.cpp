#include "net/RVH_DefaultIOChannel.h"

#include <sys/socket.h>

#include "net/RVH_Session.h"

namespace pelliton {

int RVH_DefaultIOChannel::init(int socket)
{
    m_socket = socket;
    return 0;
}

int RVH_DefaultIOChannel::receive(RVH_Session& session)
{
    m_drained = false;
    return session.m_input.read(m_socket, &m_drained);
}

int RVH_DefaultIOChannel::writev(const iovec* buffers, int count)
{
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(buffers);
    message.msg_iovlen = static_cast<size_t>(count);
    // MSG_NOSIGNAL: a reset peer gives EPIPE here instead of killing the host process.
    const ssize_t sent = sendmsg(m_socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    return sent < 0 ? -1 : static_cast<int>(sent);
}

}  // namespace pelliton
