/*
 * Pins the creating thread to its current processor and starts spinning threads that inherit the
 * pin. The destructor joins them, then restores the saved mask on the thread that runs it, so
 * create and destroy the object on one thread.
 */
#include "CpuSqueeze.h"

#include <pthread.h>

namespace filetaskkit {
namespace {

constexpr int kBusyThreads = 24;

}  // namespace

CpuSqueeze::CpuSqueeze()
{
    pthread_getaffinity_np(pthread_self(), sizeof(m_before), &m_before);
    cpu_set_t one;
    CPU_ZERO(&one);
    const int here = sched_getcpu();
    // A failed lookup is negative; processor 0 is used then.
    CPU_SET(here >= 0 ? here : 0, &one);
    pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    // Started from the pinned thread, the busy threads share its processor.
    for (int i = 0; i < kBusyThreads; ++i) {
        m_busy.emplace_back([this] {
            while (!m_bStop.load(std::memory_order_relaxed)) {
            }
        });
    }
}

CpuSqueeze::~CpuSqueeze()
{
    m_bStop = true;
    for (std::thread& thread : m_busy) {
        thread.join();
    }
    pthread_setaffinity_np(pthread_self(), sizeof(m_before), &m_before);
}

}  // namespace filetaskkit
