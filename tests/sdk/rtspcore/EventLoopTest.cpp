// Delayed tasks run in time order and can be cancelled; the trigger wakes a sleeping loop from
// another thread at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "rtspcore/EventLoop.h"

using rtspcore::EventLoop;

TEST(EventLoopTest, DelayedTasksInOrderAndUnschedule)
{
    EventLoop loop;
    ASSERT_TRUE(loop.IsValid());
    std::vector<int> ran;
    std::atomic<bool> done{false};
    loop.ScheduleDelayedTask(20000, [&] { ran.push_back(2); });
    auto cancelled = loop.ScheduleDelayedTask(10000, [&] { ran.push_back(99); });
    loop.ScheduleDelayedTask(0, [&] {
        ran.push_back(1);
        // A zero-delay task scheduled by a task runs at the next pass, after this one.
        loop.ScheduleDelayedTask(0, [&] { ran.push_back(10); });
    });
    loop.ScheduleDelayedTask(30000, [&] { done = true; });
    loop.UnscheduleDelayedTask(cancelled);
    EXPECT_EQ(cancelled, 0u);
    loop.Run(done);
    EXPECT_EQ(ran, (std::vector<int>{1, 10, 2}));
}

TEST(EventLoopTest, TriggerFromAnotherThreadWakesTheLoop)
{
    EventLoop loop;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        loop.Trigger([&] { done = true; });
    });
    loop.Run(done);  // nothing else is scheduled: only the trigger can end this
    other.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(EventLoopTest, WakeEndsWaitWhenWatchIsSetElsewhere)
{
    EventLoop loop;
    std::atomic<bool> stop{false};
    bool backstopRan = false;
    const auto start = std::chrono::steady_clock::now();
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stop = true;
        loop.Wake();
    });
    // Only the wake can end the wait early; the backstop ends a loop that misses it, so that the
    // fault fails here instead of hanging the run.
    loop.ScheduleDelayedTask(10000000, [&] {
        backstopRan = true;
        stop = true;
    });
    loop.Run(stop);
    other.join();
    EXPECT_FALSE(backstopRan);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(EventLoopTest, AnEarlierTaskScheduledWhileWaitingForALaterOneRunsOnTime)
{
    EventLoop loop;
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    loop.ScheduleDelayedTask(60000000, [] {});  // the timer is armed for a minute from now
    loop.ScheduleDelayedTask(10000, [&] {
        // Scheduled once the loop waits on the minute-long timer: it must be woken for this one.
        loop.ScheduleDelayedTask(20000, [&] { done = true; });
    });
    loop.Run(done);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}
