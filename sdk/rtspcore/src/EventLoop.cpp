/*
 * Waits in epoll for socket readers, an eventfd and a timerfd, and runs the handlers and tasks on
 * the thread that called Run. A pass of Run takes the triggered tasks first, then the due ones,
 * then waits and calls the readers that became ready. Delayed tasks live in two maps kept in step:
 * one ordered by due time and token, one from token to due time for cancelling. Just the triggered
 * list is under the mutex, so other threads hand work over through it and the eventfd.
 */
#include "rtspcore/EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace rtspcore {

EventLoop::EventLoop()
{
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    // Non-blocking, because Run reads it and the timerfd until nothing is left; a blocking read
    // would hang the loop there.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // CLOCK_MONOTONIC is the clock of std::chrono::steady_clock on Linux, which NowUs reads.
    m_timerFd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_epollFd >= 0) {
        for (const int fd : {m_wakeFd, m_timerFd}) {
            if (fd >= 0) {
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.fd = fd;
                epoll_ctl(m_epollFd, EPOLL_CTL_ADD, fd, &ev);
            }
        }
    }
}

EventLoop::~EventLoop()
{
    if (m_timerFd >= 0) {
        close(m_timerFd);
    }
    if (m_wakeFd >= 0) {
        close(m_wakeFd);
    }
    if (m_epollFd >= 0) {
        close(m_epollFd);
    }
}

int64_t EventLoop::NowUs()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

EventLoop::TaskToken EventLoop::ScheduleDelayedTask(int64_t delayUs, Task task)
{
    // Tokens rise, so tasks with the same due time sort, and run, in the order they were
    // scheduled.
    const TaskToken token = m_nextToken++;
    // A task for the next pass is due at this pass's time: no clock read, and no wake-up of its
    // own when it is scheduled from a handler.
    const int64_t due = delayUs > 0 ? NowUs() + delayUs : m_passUs;
    m_tasks.emplace(std::make_pair(due, token), std::move(task));
    m_taskDue.emplace(token, due);
    return token;
}

void EventLoop::UnscheduleDelayedTask(TaskToken& token)
{
    // A task that is running or has run is no longer in the map, since RunDueTasks removes it
    // before the call.
    const auto it = m_taskDue.find(token);
    if (it != m_taskDue.end()) {
        m_tasks.erase(std::make_pair(it->second, token));
        m_taskDue.erase(it);
    }
    token = 0;
}

bool EventLoop::SetReader(int fd, std::function<void()> onReadable)
{
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    // epoll refuses to add a descriptor twice, so a second handler for the same fd modifies the
    // registration and replaces the old handler.
    const bool known = m_readers.count(fd) != 0;
    if (epoll_ctl(m_epollFd, known ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &ev) != 0) {
        return false;
    }
    m_readers[fd] = std::make_shared<std::function<void()>>(std::move(onReadable));
    return true;
}

void EventLoop::RemoveReader(int fd)
{
    if (m_readers.erase(fd) != 0) {
        epoll_ctl(m_epollFd, EPOLL_CTL_DEL, fd, nullptr);
    }
}

void EventLoop::RunReader(int fd)
{
    // An earlier handler of the same batch may have removed this reader after epoll_wait had
    // already reported it.
    const auto it = m_readers.find(fd);
    if (it == m_readers.end()) {
        return;
    }
    auto handler = it->second;  // the handler may remove itself
    (*handler)();
}

void EventLoop::Trigger(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_triggerMutex);
        m_triggered.push_back(std::move(task));
    }
    // The task must be in the list before the wake-up, or the loop could wake, find nothing and
    // wait again.
    Wake();
}

void EventLoop::Wake()
{
    const uint64_t one = 1;
    while (write(m_wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

// Timer expiry is seen as a readable timerfd, so epoll itself waits without limit (-1) unless a
// task is already due.
int EventLoop::ArmTimer()
{
    if (m_tasks.empty()) {
        if (m_armedDueUs >= 0) {
            const itimerspec off{};
            timerfd_settime(m_timerFd, 0, &off, nullptr);
            m_armedDueUs = -1;
        }
        return -1;
    }
    const int64_t due = m_tasks.begin()->first.first;
    if (due <= m_passUs) {
        return 0;
    }
    if (due != m_armedDueUs) {
        // An absolute time on the monotonic clock: a due time of 12345678 us becomes 12 s and
        // 345678000 ns.
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(due / 1000000);
        at.it_value.tv_nsec = static_cast<long>(due % 1000000) * 1000;
        timerfd_settime(m_timerFd, TFD_TIMER_ABSTIME, &at, nullptr);
        m_armedDueUs = due;
    }
    return -1;
}

void EventLoop::RunDueTasks(const std::atomic<bool>& watch)
{
    // Only tasks due at this pass's time: a task scheduled with zero delay by a running task waits
    // for the next pass.
    while (!watch.load() && !m_tasks.empty() && m_tasks.begin()->first.first <= m_passUs &&
           m_tasks.begin()->first.second < m_nextTokenAtPass) {
        // Taken out of both maps before it runs, so the task may schedule or cancel others, even
        // itself, without disturbing this loop.
        auto node = m_tasks.extract(m_tasks.begin());
        m_taskDue.erase(node.key().second);
        node.mapped()();
    }
}

void EventLoop::RunTriggered()
{
    std::vector<Task> tasks;
    {
        std::lock_guard<std::mutex> lock(m_triggerMutex);
        // Swapped out so that tasks run without the lock: one that calls Trigger does not
        // deadlock, and its new task waits for the next pass.
        tasks.swap(m_triggered);
    }
    for (auto& task : tasks) {
        task();
    }
}

void EventLoop::Run(const std::atomic<bool>& watch)
{
    epoll_event events[16];
    m_passUs = NowUs();
    m_wallOffsetUs = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count() -
                     m_passUs;
    while (!watch.load()) {
        // Tasks first: a task due now (a zero time-out) runs before any socket is read.
        RunTriggered();
        // Taken after RunTriggered, so a zero-delay task scheduled by a triggered one still runs
        // in this pass, while one scheduled by a due task does not.
        m_nextTokenAtPass = m_nextToken;
        RunDueTasks(watch);
        if (watch.load()) {
            break;
        }
        // Events beyond 16 are not lost: the registrations are level-triggered, so the next wait
        // reports them.
        const int n = epoll_wait(m_epollFd, events, 16, ArmTimer());
        m_passUs = NowUs();
        for (int i = 0; i < n && !watch.load(); ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wakeFd || fd == m_timerFd) {
                uint64_t count = 0;
                while (read(fd, &count, sizeof(count)) > 0) {
                }
                if (fd == m_timerFd) {
                    m_armedDueUs = -1;  // a one-shot timer that fired is disarmed
                }
                continue;
            }
            RunReader(fd);
        }
    }
}

}  // namespace rtspcore
