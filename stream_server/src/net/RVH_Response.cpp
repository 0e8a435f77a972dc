/*
 * Gathers the messages that one handler call answers with, and on destruction deletes those still
 * in its list.
 */
#include "net/RVH_Response.h"

namespace pelliton {

RVH_Response::RVH_Response(RVH_SessionId from) : m_from(from) {}

RVH_Response::~RVH_Response()
{
    m_messages.deleteAll();
}

RVH_Message* RVH_Response::getMessage()
{
    return m_current != nullptr ? m_current : newMessage();
}

RVH_Message* RVH_Response::newMessage()
{
    auto* message = new RVH_Message();
    message->addTo(m_from);
    m_messages.append(message);
    m_current = message;
    return message;
}

}  // namespace pelliton
