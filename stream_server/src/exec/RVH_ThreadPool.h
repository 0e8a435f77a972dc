// Threads made on demand up to a maximum and parked between jobs; the most recently parked
// thread takes the next job. Owned by one executor, whose dispatcher thread calls dispatch.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "exec/RVH_SimpleTask.h"

namespace pelliton {

class RVH_ThreadPool {
public:
    // A count of 0 or less gives 2 threads; a null name gives "unknown".
    RVH_ThreadPool(int maxThreads, const char* name);
    // Waits for the jobs in progress, then ends and joins every thread.
    ~RVH_ThreadPool();
    RVH_ThreadPool(const RVH_ThreadPool&) = delete;
    RVH_ThreadPool& operator=(const RVH_ThreadPool&) = delete;

    // Runs the job on a parked or new thread, waiting while all threads are busy; 0, or -1
    // when no thread could be created.
    int dispatch(RVH_TaskFn function, void* argument);

    int maxThreads() const { return m_max; }
    int totalThreads();
    int idleThreads();

private:
    static constexpr int kSpinChecks = 4000;

    struct ThreadRecord {
        std::mutex lock;
        std::condition_variable wake;
        std::atomic<bool> woken{false};
        bool sleeping = false;  // under lock: the thread waits on wake
        RVH_TaskFn function = nullptr;
        void* argument = nullptr;
        std::thread thread;
    };

    void ThreadMain(ThreadRecord* record);
    // Waits until a job (or the shutdown) is handed to the parked thread.
    static void Park(ThreadRecord* record);
    static void Wake(ThreadRecord* record);

    std::string m_name;
    int m_max;
    int m_total = 0;
    std::atomic<bool> m_shutdown{false};
    std::mutex m_lock;
    std::condition_variable m_changed;  // idle thread available, all idle, all exited
    std::vector<ThreadRecord*> m_idle;  // a stack: the back is the most recently parked
    std::vector<std::unique_ptr<ThreadRecord>> m_records;
};

}  // namespace pelliton
