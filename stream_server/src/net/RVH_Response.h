// What one handler call answers: messages (each to a list of connections) and connections to
// close once their output is written. Built on a work thread, routed once by the loop thread.
#pragma once

#include <vector>

#include "net/RVH_Message.h"
#include "net/RVH_SessionId.h"
#include "util/RVH_ArrayList.h"

namespace pelliton {

class RVH_Response {
public:
    explicit RVH_Response(RVH_SessionId from);
    // Deletes the messages that routing has not taken.
    ~RVH_Response();
    RVH_Response(const RVH_Response&) = delete;
    RVH_Response& operator=(const RVH_Response&) = delete;

    RVH_SessionId fromId() const { return m_from; }
    // The reply: made on the first call, addressed to the from-connection; then the same one.
    RVH_Message* getMessage();
    // Starts a further reply to the from-connection, which becomes the current message.
    RVH_Message* newMessage();
    // Closes the connection once its output is written.
    void closeSession(RVH_SessionId id) { m_close.push_back(id); }

    // Routing: takes the messages oldest first; none when all are taken.
    RVH_Message* takeMessage() { return m_messages.takeItem(0); }
    const std::vector<RVH_SessionId>& closeList() const { return m_close; }

    // Set by the connection's own task: its running flag clears when this response is routed,
    // and closeAfter asks to close the connection after this output.
    bool fromTask = false;
    bool closeAfter = false;

private:
    RVH_SessionId m_from;
    RVH_Message* m_current = nullptr;
    RVH_ArrayList<RVH_Message> m_messages;
    std::vector<RVH_SessionId> m_close;
};

}  // namespace pelliton
