/*
 * Runs each host callback under the same lock that guards the registrations and the closed flag,
 * so a callback, a change of callback and a close exclude one another across threads.
 */
#include "CallbackGate.h"

#include <string>

namespace ravlink {

void CallbackGate::SetDataCallback(RvlDataCallback callback, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_data = callback;
    m_dataUser = user;
}

void CallbackGate::SetMsgCallback(RvlMsgCallback callback, void* user)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    m_msg = callback;
    m_msgUser = user;
}

void CallbackGate::Data(int32_t kind, const void* data, int32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_closed || m_data == nullptr)
        return;
    // The host's callback type takes a mutable pointer; it never owns the bytes.
    m_data(m_id, kind, const_cast<void*>(data), length, m_dataUser);
}

void CallbackGate::Message(int32_t kind, const char* text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_closed || m_msg == nullptr)
        return;
    // The host gets a mutable pointer into this copy, so its writes do not reach the caller's
    // text, which must not be null.
    std::string copy(text);
    m_msg(m_id, kind, copy.data(), static_cast<int32_t>(copy.size()), m_msgUser);
}

void CallbackGate::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Never reset: a callback set later is stored but does not run, which RvlSession::Open relies
    // on when a close overtakes it.
    m_closed = true;
}

}  // namespace ravlink
