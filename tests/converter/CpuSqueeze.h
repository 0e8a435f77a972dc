// Test helper: a busy machine on one processor. While it lives, the thread that made it runs on a
// single processor together with 24 busy threads, and every thread it starts meanwhile (a worker,
// the playback layer's play and decoder threads) inherits that processor: each gets a small share
// of it, so the layer takes a second or more to read a file's first picture, as on a machine whose
// cores are all taken.
#pragma once

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace filetaskkit {

class CpuSqueeze {
public:
    CpuSqueeze();
    ~CpuSqueeze();
    CpuSqueeze(const CpuSqueeze&) = delete;
    CpuSqueeze& operator=(const CpuSqueeze&) = delete;

private:
    cpu_set_t m_before{};
    std::atomic<bool> m_bStop{false};
    std::vector<std::thread> m_busy;
};

}  // namespace filetaskkit
