/*
 * Drives the executor and its thread pool through jobs whose progress the test controls. A job
 * notes its thread, stops at its gate if it has one, then fulfils its promise; the tests wait for
 * arrivals at the gate before they count threads or queued tasks, so those counts do not depend on
 * timing. The last test uses tasks that count their own runs and deletions to see what shutdown
 * does with queued work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "WaitUntil.h"
#include "exec/RVH_Executor.h"
#include "exec/RVH_ThreadPool.h"

namespace pelliton {
namespace {

using namespace std::chrono_literals;

// A gate that jobs wait on until the test opens it.
class Gate {
public:
    // Counts the arrival before blocking, and notifies because WaitForWaiters sleeps on the same
    // condition variable. Once the gate is open, later callers pass straight through.
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Gives false if too few have arrived within 5 s. The count never falls, so it covers past
    // arrivals too.
    bool WaitForWaiters(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, 5s, [&] { return m_waiting >= count; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// Good for one run, since a promise can be set only once, and it must outlive that run.
struct Job {
    Gate* gate = nullptr;
    std::thread::id ranOn;
    std::promise<void> done;
};

void RunJob(void* argument)
{
    Job* job = static_cast<Job*>(argument);
    // Written before the gate and the promise, so a test that has waited on either can read it.
    job->ranOn = std::this_thread::get_id();
    if (job->gate != nullptr)
        job->gate->Wait();
    job->done.set_value();
}

using testnet::WaitUntil;

TEST(RVH_Executor, OneThreadRunsTasksInOrderOnItsDispatcher)
{
    std::vector<Job> jobs(8);
    {
        // The inner scope destroys the executor before the results are compared, while the jobs
        // live on outside it.
        RVH_Executor executor(1, "act");
        for (Job& job : jobs)
            executor.execute(&RunJob, &job);
        for (Job& job : jobs)
            ASSERT_EQ(job.done.get_future().wait_for(5s), std::future_status::ready);
    }
    for (Job& job : jobs) {
        EXPECT_EQ(job.ranOn, jobs[0].ranOn);
        EXPECT_NE(job.ranOn, std::this_thread::get_id());
    }
}

TEST(RVH_Executor, ZeroThreadsGivesAPoolOfTwo)
{
    RVH_ThreadPool pool(0, nullptr);
    EXPECT_EQ(pool.maxThreads(), 2);

    Gate gate;
    std::vector<Job> jobs(3);
    RVH_Executor executor(0, "work");
    for (Job& job : jobs) {
        job.gate = &gate;
        executor.execute(&RunJob, &job);
    }
    ASSERT_TRUE(gate.WaitForWaiters(2));
    // Two run at once on two threads; the third waits for one of them.
    EXPECT_NE(jobs[0].ranOn, jobs[1].ranOn);
    EXPECT_EQ(jobs[2].done.get_future().wait_for(50ms), std::future_status::timeout);
    gate.Open();
    EXPECT_TRUE(WaitUntil([&] { return executor.queueLength() == 0; }));
}

TEST(RVH_ThreadPool, FifthDispatchWaitsAndReusesTheLastParkedThread)
{
    RVH_ThreadPool pool(4, "tp");
    std::vector<Gate> gates(4);
    std::vector<Job> jobs(5);
    for (int i = 0; i < 4; ++i) {
        jobs[i].gate = &gates[i];
        ASSERT_EQ(pool.dispatch(&RunJob, &jobs[i]), 0);
        // With each job held at its own gate no thread falls idle, so the next dispatch has to
        // start a new one.
        ASSERT_TRUE(gates[i].WaitForWaiters(1));
    }
    EXPECT_EQ(pool.totalThreads(), 4);
    // Runs on its own thread because dispatch blocks while all four threads are busy.
    auto fifth = std::async(std::launch::async, [&] { return pool.dispatch(&RunJob, &jobs[4]); });
    EXPECT_EQ(fifth.wait_for(50ms), std::future_status::timeout);

    // Only the third job can finish, so the fifth must land on its thread.
    gates[2].Open();
    ASSERT_EQ(fifth.get(), 0);
    ASSERT_EQ(jobs[4].done.get_future().wait_for(5s), std::future_status::ready);
    EXPECT_EQ(jobs[4].ranOn, jobs[2].ranOn);
    EXPECT_EQ(pool.totalThreads(), 4);

    for (Gate& gate : gates)
        gate.Open();
    // The gates and jobs are destroyed before the pool, so the threads must be done with them
    // first.
    EXPECT_TRUE(WaitUntil([&] { return pool.idleThreads() == 4; }));
}

// Owns itself: run deletes it, and a task that never runs must be deleted by whoever drops it. The
// release count covers both ways, so it must be read together with the run count.
class CountedTask : public RVH_Task {
public:
    CountedTask(std::atomic<int>* runs, std::atomic<int>* released)
        : m_runs(runs), m_released(released)
    {
    }
    ~CountedTask() override { ++*m_released; }
    void run() override
    {
        ++*m_runs;
        delete this;
    }

private:
    std::atomic<int>* m_runs;
    std::atomic<int>* m_released;
};

TEST(RVH_Executor, ShutdownReleasesQueuedTasksWithoutRunningThem)
{
    Gate gate;
    Job first;
    first.gate = &gate;
    std::atomic<int> runs{0};
    std::atomic<int> released{0};
    RVH_Executor* executor = new RVH_Executor(1, "act");
    executor->execute(&RunJob, &first);
    // The only thread is now held in the first job, so the five tasks stay queued.
    ASSERT_TRUE(gate.WaitForWaiters(1));
    for (int i = 0; i < 5; ++i)
        executor->execute(new CountedTask(&runs, &released));

    auto shutdown = std::async(std::launch::async, [executor] { delete executor; });
    // The executor is shutting down once the wake-up task is queued behind the five.
    EXPECT_TRUE(WaitUntil([&] { return executor->queueLength() == 6; }));
    // From here the delete can finish, so the executor must not be touched again.
    gate.Open();
    ASSERT_EQ(shutdown.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(released, 5);
}

}  // namespace
}  // namespace pelliton
