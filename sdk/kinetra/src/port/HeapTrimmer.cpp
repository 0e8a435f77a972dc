#include "port/HeapTrimmer.h"

#include <malloc.h>

#include <chrono>

namespace kinetra {
namespace {

// Arenas the C library may make: enough that the decoding threads rarely wait for each other's
// allocations (pictures come from pools), few enough that freed memory gathers where a trim
// finds whole pages.
constexpr int kArenas = 8;
// How long the closes must have been quiet before the trim: closing a grid trims once.
constexpr std::chrono::milliseconds kSettle{200};

}  // namespace

HeapTrimmer& HeapTrimmer::Instance()
{
    static HeapTrimmer trimmer;
    return trimmer;
}

HeapTrimmer::HeapTrimmer()
{
    mallopt(M_ARENA_MAX, kArenas);
    m_thread = std::thread([this] { Run(); });
}

HeapTrimmer::~HeapTrimmer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void HeapTrimmer::Request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_requests;
    }
    m_wake.notify_all();
}

uint64_t HeapTrimmer::Trims() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trims;
}

void HeapTrimmer::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    uint64_t done = 0;
    for (;;) {
        m_wake.wait(lock, [&] { return m_stop || m_requests != done; });
        // Each close that follows restarts the wait.
        uint64_t seen = m_requests;
        while (!m_stop &&
               m_wake.wait_for(lock, kSettle, [&] { return m_stop || m_requests != seen; })) {
            seen = m_requests;
        }
        if (m_stop) {
            return;
        }
        done = seen;
        lock.unlock();
        malloc_trim(0);
        lock.lock();
        ++m_trims;
    }
}

}  // namespace kinetra
