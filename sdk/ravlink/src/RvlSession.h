// One stream-client session: its URL, settings and callbacks, and the source that pulls the stream
// once it is opened. Owned by the session table; its calls come from any host thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "CallbackGate.h"
#include "RvlStream.h"
#include "SessionSettings.h"
#include "StreamSource.h"

namespace ravlink {

class RvlSession {
public:
    RvlSession(int32_t id, std::string url);
    ~RvlSession();
    RvlSession(const RvlSession&) = delete;
    RvlSession& operator=(const RvlSession&) = delete;

    int32_t SetTimeout(int32_t timeoutMs);
    int32_t SetTransmitMode(int32_t mode, int32_t port);
    int32_t SetMsgCallback(RvlMsgCallback callback, void* user);
    // A session opens once; a failed open leaves it closed.
    int32_t Open(RvlDataCallback callback, void* user);
    int32_t Close();

private:
    enum class State { Idle, Opening, Open, Closed };

    std::shared_ptr<StreamSource> MakeSource() const;

    const int32_t m_id;
    const std::string m_url;
    const std::shared_ptr<CallbackGate> m_gate;
    // Guards the members below; never held while a source runs or while taking the gate's lock.
    std::mutex m_mutex;
    SessionSettings m_settings;
    State m_state = State::Idle;
    std::shared_ptr<StreamSource> m_source;
};

}  // namespace ravlink
