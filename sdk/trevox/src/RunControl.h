// Stop and pause of a running conversion: set by the controlling thread, waited on by the worker.
// Thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace trevox {

class RunControl {
public:
    void Reset();
    void RequestStop();
    void SetPaused(bool paused);
    bool StopRequested() const { return m_stop.load(); }
    // Returns at once unless paused; a paused worker wakes on resume or stop.
    void WaitWhilePaused();

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_paused{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

}  // namespace trevox
