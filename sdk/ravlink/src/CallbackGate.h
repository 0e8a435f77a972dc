// Hands data and messages to the host's callbacks and guarantees that none starts after Close has
// returned. Shared by a session and the threads that deliver for it; any thread may call it.
#pragma once

#include <cstdint>
#include <mutex>

#include "RvlStream.h"

namespace ravlink {

class CallbackGate {
public:
    explicit CallbackGate(int32_t id) : m_id(id) {}

    void SetDataCallback(RvlDataCallback callback, void* user);
    void SetMsgCallback(RvlMsgCallback callback, void* user);

    // Each runs the callback with the session id, unless the gate is closed or nothing is set.
    void Data(int32_t kind, const void* data, int32_t length);
    void Message(int32_t kind, const char* text);

    // Waits for a callback in flight (unless called from inside it); none runs afterwards.
    void Close();

private:
    const int32_t m_id;
    // Recursive so that a host may call back into the layer from inside its callback.
    std::recursive_mutex m_mutex;
    bool m_closed = false;
    RvlDataCallback m_data = nullptr;
    void* m_dataUser = nullptr;
    RvlMsgCallback m_msg = nullptr;
    void* m_msgUser = nullptr;
};

}  // namespace ravlink
