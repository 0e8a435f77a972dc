/*
 * Runs queued tasks in the background through one dispatcher thread, which pops them in turn and
 * either hands them to the pool or runs them itself. m_state, guarded by m_stateLock, carries the
 * shutdown from the destructor to the dispatcher and the end of the dispatcher back.
 */
#include "exec/RVH_Executor.h"

#include <system_error>

#include <unistd.h>

#include "util/RVH_Log.h"

namespace pelliton {

namespace {
void Nothing(void*) {}
}  // namespace

RVH_Executor::RVH_Executor(int threadCount, const char* name)
    : m_name(name != nullptr ? name : "unknown"),
      m_pool(std::make_unique<RVH_ThreadPool>(threadCount, m_name.c_str()))
{
    try {
        m_dispatcher = std::thread(&RVH_Executor::DispatcherMain, this);
    } catch (const std::system_error&) {
        RVH_Log(RVH_LOG_WARNING, "[ex@%s] Unable to create a thread for executor", m_name.c_str());
        // No dispatcher will ever report its end, so the state is set here; otherwise Shutdown
        // would wait forever.
        m_state = 2;
    }
}

RVH_Executor::~RVH_Executor()
{
    Shutdown();
}

void RVH_Executor::execute(RVH_Task* task)
{
    m_queue.push(task);
}

void RVH_Executor::execute(RVH_TaskFn function, void* argument)
{
    execute(new RVH_SimpleTask(function, argument, true));
}

int RVH_Executor::state()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_state;
}

void RVH_Executor::RunTask(void* task)
{
    static_cast<RVH_Task*>(task)->run();
}

void RVH_Executor::DispatcherMain()
{
    RVH_Log(RVH_LOG_NOTICE, "[ex@%s] Thread #%ld has been created for executor", m_name.c_str(),
            static_cast<long>(gettid()));
    while (state() == 0) {
        RVH_Task* task = m_queue.pop();
        if (task == nullptr)
            continue;
        // A task the pool does not accept runs on this thread, so it is not lost, but it holds up
        // the queue meanwhile.
        if (m_pool->maxThreads() <= 1 || m_pool->dispatch(&RunTask, task) != 0)
            task->run();
    }
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_state = 2;
    m_stateChanged.notify_all();
}

void RVH_Executor::Shutdown()
{
    {
        std::unique_lock<std::mutex> lock(m_stateLock);
        if (m_state == 0) {
            m_state = 1;
            // The dispatcher may be blocked in pop, so an empty task wakes it to see the new
            // state.
            m_queue.push(new RVH_SimpleTask(&Nothing, nullptr, true));
        }
        m_stateChanged.wait(lock, [this] { return m_state == 2; });
    }
    if (m_dispatcher.joinable())
        m_dispatcher.join();
    // The dispatcher uses the pool, so it must be joined before the pool goes.
    m_pool.reset();
    // Tasks queued behind the wake-up are released without running, so what they own is freed.
    while (RVH_Task* task = m_queue.tryPop())
        delete task;
}

}  // namespace pelliton
