// The machine's CPU load in percent, from the per-processor time counters of the portability
// runtime. Owned and used by one thread (the CPU sampling worker).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CQmxSystemInfo {
public:
    static constexpr int kRecordBytes = 56;

    CQmxSystemInfo() = default;
    virtual ~CQmxSystemInfo() = default;

    // How the sampler spends the span between its two readings: the worker's stoppable wait, so
    // that a stop never has to sit out the span.
    using Pause = std::function<void(uint32_t milliseconds)>;
    static constexpr uint32_t kSampleMs = 500;

    // Load since the counters began, then over the next 500 ms (passed in `pause`, a plain sleep
    // when none is given); 100 when no buffer can be had.
    int GetCPUUsage(const Pause& pause = nullptr);

    // Mean load of `count` processors between two sets of counters (`later` taken after
    // `earlier`), 0..100. A processor whose total time did not advance counts as idle.
    static int LoadBetween(const uint8_t* later, const uint8_t* earlier, int count);

private:
    std::vector<uint8_t> m_pPerfBuffer;  // two sets of per-processor records
    int32_t m_nCpuCount = 0;
    int32_t m_nSampleBytes = 0;
};
