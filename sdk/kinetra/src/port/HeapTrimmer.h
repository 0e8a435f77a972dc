// Gives the memory of closed media back to the system. The layer decodes on many threads, and the
// C library keeps what each thread freed in a heap of its own (an arena) for its reuse: after a
// grid of windows closed, hundreds of MB of freed pictures and packets would stay resident. The
// layer caps the number of arenas before its first thread starts, and every close of a medium
// asks for a trim, which this object's own worker does once the closes have settled, so that no
// caller waits for it. The worker lives as long as the process.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kinetra {

class HeapTrimmer {
public:
    // Started by the first port.
    static HeapTrimmer& Instance();
    ~HeapTrimmer();
    HeapTrimmer(const HeapTrimmer&) = delete;
    HeapTrimmer& operator=(const HeapTrimmer&) = delete;

    // Memory was freed in bulk: trim once no other request has come for a moment.
    void Request();
    // Trims done so far.
    uint64_t Trims() const;

private:
    HeapTrimmer();
    void Run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_requests = 0;
    uint64_t m_trims = 0;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace kinetra
