// A thread of its own that runs one call once a time it was given has come, on a clock that a
// test can replace and move. The owner makes it with the call and stops it (at the latest by
// deleting it); the call runs on the timer's thread, without the timer's lock, and may ask for
// its next time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace ravhost {

class DueTimer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = std::function<TimePoint()>;

    explicit DueTimer(std::function<void()> due);
    // Stops the thread.
    ~DueTimer();
    DueTimer(const DueTimer&) = delete;
    DueTimer& operator=(const DueTimer&) = delete;

    // The call runs no more: returns once the thread has ended. For an owner whose call reads
    // what it is about to free.
    void Stop();
    // Any thread: the time on the timer's clock.
    TimePoint Now();
    // Any thread: the call runs once the clock has reached `when`, or an earlier time asked for.
    void CallAt(TimePoint when);
    // For tests: a clock they move, and the timer's look at it once they have moved it; returns
    // once the timer has looked, and run the call when it was due.
    void SetClock(Clock clock);
    void ClockMoved();

private:
    void Run();

    const std::function<void()> m_due;
    std::mutex m_lock;
    std::condition_variable m_changed;
    Clock m_clock = &std::chrono::steady_clock::now;
    std::optional<TimePoint> m_next;
    // Every request (a time, a moved clock) counts in m_asked; a pass that began after request n
    // sets m_looked to n.
    uint64_t m_asked = 0;
    uint64_t m_looked = 0;
    bool m_stop = false;
    std::thread m_thread;  // last: it starts once the rest is made
};

}  // namespace ravhost
