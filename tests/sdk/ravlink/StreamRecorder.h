// Records what a stream-client session hands to its callbacks, for the tests to wait on and check.
// Also counts any callback that arrives after the test marked the session closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testhttp {

class StreamRecorder {
public:
    // Callbacks of the RvlDataCallback and RvlMsgCallback forms; `user` is the recorder.
    static void OnData(int32_t id, int32_t kind, void* data, int32_t length, void* user);
    static void OnMessage(int32_t id, int32_t kind, char* text, int32_t length, void* user);

    // Waits until `done` holds (checked under the recorder's lock) or `limit` passes.
    bool WaitUntil(const std::function<bool(const StreamRecorder&)>& done,
                   std::chrono::milliseconds limit);
    // From now on every callback counts as a late one.
    // Under the lock, as every call's record: a session closed from inside its own callback marks
    // the recorder on its thread, and the test that then reads the late calls must see that
    // thread's work before.
    void MarkClosed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    int LateCalls() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lateCalls;
    }

    // Read under WaitUntil, or after the session is closed.
    std::vector<int32_t> kinds;                           // the data kind of each call, in order
    std::string sdp;                                      // the text of the first kind-0 call
    std::vector<std::string> headers;                     // the bytes of each kind-11 call
    std::string multiplex;                                // every kind-3 byte
    std::map<int32_t, std::vector<std::string>> packets;  // kinds 1 and 2: each call's bytes
    std::vector<int32_t> messages;                        // the kinds that close, in order
    std::vector<int32_t> ids;                             // the session id of every call
    // Whether message 3 (data ahead of its time) came, and before any data.
    std::optional<bool> unpacedBeforeData;
    // Called (unlocked) on each data call after it was recorded; may close the session.
    std::function<void(int32_t id)> onEachData;

private:
    void Record(const std::function<void()>& change);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_closed = false;
    int m_lateCalls = 0;
};

}  // namespace testhttp
