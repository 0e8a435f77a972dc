// A named executor: a dispatcher thread pops tasks from a blocking queue and runs them itself
// (one thread) or on its pool. The server owns two: "act" (one thread) and "work".
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "exec/RVH_SimpleTask.h"
#include "exec/RVH_ThreadPool.h"
#include "util/RVH_BlockingQueue.h"

namespace pelliton {

class RVH_Executor {
public:
    RVH_Executor(int threadCount, const char* name);
    // Shuts down: ends after the task in progress; tasks still queued are deleted, not run.
    ~RVH_Executor();
    RVH_Executor(const RVH_Executor&) = delete;
    RVH_Executor& operator=(const RVH_Executor&) = delete;

    // The executor owns the task until it runs (a task that deletes itself after running).
    void execute(RVH_Task* task);
    void execute(RVH_TaskFn function, void* argument);
    int queueLength() { return m_queue.length(); }
    // 0 running, 1 shutting down, 2 dispatcher ended.
    int state();

private:
    void DispatcherMain();
    void Shutdown();
    static void RunTask(void* task);

    std::string m_name;
    std::unique_ptr<RVH_ThreadPool> m_pool;
    RVH_BlockingQueue<RVH_Task> m_queue;
    int m_state = 0;
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    std::thread m_dispatcher;
};

}  // namespace pelliton
