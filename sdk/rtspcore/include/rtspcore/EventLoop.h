// One session's event loop: readable sockets, delayed tasks and a thread-safe trigger. Owned by the
// session; run by one thread at a time (the opener, then the receive thread). Only Trigger and Wake
// may be called from other threads. The delayed tasks share one timerfd that is re-armed only when
// the earliest task changes, and the clock is read once per wake-up.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace rtspcore {

class EventLoop {
public:
    using Task = std::function<void()>;
    using TaskToken = uint64_t;  // 0 = none

    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // False when the epoll, eventfd or timerfd could not be made.
    bool IsValid() const { return m_epollFd >= 0 && m_wakeFd >= 0 && m_timerFd >= 0; }

    // The steady clock (microseconds) read when the loop last woke: what a handler uses as the
    // arrival time of what it reads, instead of reading the clock once per packet.
    int64_t PassTimeUs() const { return m_passUs; }
    // The same instant on the wall clock (microseconds since 1970), by the offset between the two
    // clocks taken when Run began.
    int64_t PassWallTimeUs() const { return m_passUs + m_wallOffsetUs; }

    // Runs task once after delayUs microseconds (0 = at the next pass of the loop).
    TaskToken ScheduleDelayedTask(int64_t delayUs, Task task);
    // Cancels a pending task and clears the token; a token of 0 or a task that ran is ignored.
    void UnscheduleDelayedTask(TaskToken& token);

    // Calls onReadable whenever fd is readable; one handler per fd.
    bool SetReader(int fd, std::function<void()> onReadable);
    void RemoveReader(int fd);

    // Thread-safe: runs task on the loop's thread at its next pass and wakes it.
    void Trigger(Task task);
    // Thread-safe: ends the loop's current wait so that it checks its watch variable.
    void Wake();

    // Runs until watch is true; checked before every wait and after every handler.
    void Run(const std::atomic<bool>& watch);

private:
    // Arms the timerfd for the earliest task; returns the epoll time-out (0 when a task is due).
    int ArmTimer();
    void RunDueTasks(const std::atomic<bool>& watch);
    void RunTriggered();
    void RunReader(int fd);
    static int64_t NowUs();

    int m_epollFd = -1;
    int m_wakeFd = -1;
    int m_timerFd = -1;
    int64_t m_armedDueUs = -1;  // what the timerfd is set to; -1 = disarmed
    int64_t m_passUs = 0;
    int64_t m_wallOffsetUs = 0;
    TaskToken m_nextToken = 1;
    TaskToken m_nextTokenAtPass = 1;  // tasks scheduled during a pass run at the next one
    std::map<std::pair<int64_t, TaskToken>, Task> m_tasks;
    std::unordered_map<TaskToken, int64_t> m_taskDue;
    std::unordered_map<int, std::shared_ptr<std::function<void()>>> m_readers;
    std::mutex m_triggerMutex;
    std::vector<Task> m_triggered;
};

}  // namespace rtspcore
