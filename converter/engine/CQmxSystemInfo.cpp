/*
 * Derives the CPU load from how far per-processor counters advance between two readings, averaged
 * over the processors. One buffer holds both readings: the newer in its first half, the earlier in
 * its second.
 */
#include "CQmxSystemInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "vrt.h"

namespace {

constexpr int kIdleOffset = 0;
constexpr int kTotalOffsets[] = {8, 16, 24, 32};

uint64_t Counter(const uint8_t* record, int offset)
{
    uint64_t value = 0;
    // Copying avoids any alignment demand on the byte buffer.
    std::memcpy(&value, record + offset, sizeof(value));
    return value;
}

uint64_t Total(const uint8_t* record)
{
    uint64_t total = 0;
    for (const int offset : kTotalOffsets) {
        total += Counter(record, offset);
    }
    return total;
}

}  // namespace

int CQmxSystemInfo::LoadBetween(const uint8_t* later, const uint8_t* earlier, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(i) * kRecordBytes;
        const uint8_t* a = later + offset;
        const uint8_t* b = earlier + offset;
        const double total = static_cast<double>(Total(a)) - static_cast<double>(Total(b));
        const double idle = static_cast<double>(Counter(a, kIdleOffset)) -
                            static_cast<double>(Counter(b, kIdleOffset));
        // With total up 200 and idle up 50 the load is 75. A processor whose total did not advance
        // adds 0 but still counts in the average.
        if (total > 0.0) {
            sum += std::clamp((total - idle) * 100.0 / total, 0.0, 100.0);
        }
    }
    return static_cast<int>(sum / std::max(count, 1));
}

int CQmxSystemInfo::GetCPUUsage(const Pause& pause)
{
    if (m_pPerfBuffer.empty()) {
        m_nCpuCount = std::max(VRT_GetCPUNumber(), 1);
        m_nSampleBytes = m_nCpuCount * kRecordBytes;
        try {
            m_pPerfBuffer.resize(static_cast<size_t>(m_nSampleBytes) * 2);
        } catch (const std::bad_alloc&) {
            // The buffer is still empty, so the next call tries the allocation again.
            return 100;
        }
    }
    std::fill(m_pPerfBuffer.begin(), m_pPerfBuffer.end(), 0);
    uint8_t* setA = m_pPerfBuffer.data();
    uint8_t* setB = setA + m_nSampleBytes;
    int usage = 0;
    int32_t bytes = m_nSampleBytes;
    if (VRT_GetCPUPerformance(setA, &bytes) == 0) {
        // Compared with zeros, this covers the counters' whole span; it is the result if the
        // second reading fails.
        usage = LoadBetween(setA, setB, m_nCpuCount);
        std::memcpy(setB, setA, static_cast<size_t>(m_nSampleBytes));
    }
    if (pause) {
        pause(kSampleMs);
    } else {
        VRT_Sleep(kSampleMs);
    }
    // Passed by address, so it is set again before the second call.
    bytes = m_nSampleBytes;
    if (VRT_GetCPUPerformance(setA, &bytes) == 0) {
        usage = LoadBetween(setA, setB, m_nCpuCount);
    }
    return usage;
}
