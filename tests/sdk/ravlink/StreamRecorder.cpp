/*
 * Turns the static callbacks of a stream session into a record that a test can wait on. OnData and
 * OnMessage cast `user` back to the recorder and change its fields through Record, which holds the
 * mutex for the change and then wakes WaitUntil to test its condition again.
 */
#include "StreamRecorder.h"

#include "RvlStream.h"

namespace testhttp {

void StreamRecorder::OnData(int32_t id, int32_t kind, void* data, int32_t length, void* user)
{
    auto* self = static_cast<StreamRecorder*>(user);
    const std::string bytes(static_cast<const char*>(data), static_cast<std::size_t>(length));
    self->Record([&] {
        self->ids.push_back(id);
        self->kinds.push_back(kind);
        if (kind == 0 && self->sdp.empty())
            self->sdp = bytes;
        if (kind == 11)
            self->headers.push_back(bytes);
        if (kind == 3)
            self->multiplex += bytes;
        if (kind == 1 || kind == 2)
            self->packets[kind].push_back(bytes);
    });
    // Runs after Record has released the mutex: a hook that calls MarkClosed takes the same
    // non-recursive mutex and would deadlock under it.
    if (self->onEachData)
        self->onEachData(id);
}

void StreamRecorder::OnMessage(int32_t id, int32_t kind, char* /*text*/, int32_t /*length*/,
                               void* user)
{
    auto* self = static_cast<StreamRecorder*>(user);
    self->Record([&] {
        self->ids.push_back(id);
        if (kind == RVL_MSG_UNPACED)
            self->unpacedBeforeData = self->kinds.empty();
        else
            self->messages.push_back(kind);
    });
}

bool StreamRecorder::WaitUntil(const std::function<bool(const StreamRecorder&)>& done,
                               std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return done(*this); });
}

void StreamRecorder::Record(const std::function<void()>& change)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A late call is counted and still recorded, so the fields keep growing after MarkClosed.
        if (m_closed)
            ++m_lateCalls;
        change();
    }
    m_changed.notify_all();
}

}  // namespace testhttp
