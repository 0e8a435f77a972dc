#include "rtspcore/EventLoop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace rtspcore {

EventLoop::EventLoop()
{
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_epollFd >= 0 && m_wakeFd >= 0) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = m_wakeFd;
        epoll_ctl(m_epollFd, EPOLL_CTL_ADD, m_wakeFd, &ev);
    }
}

EventLoop::~EventLoop()
{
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
    const TaskToken token = m_nextToken++;
    const int64_t due = NowUs() + (delayUs > 0 ? delayUs : 0);
    m_tasks.emplace(std::make_pair(due, token), std::move(task));
    m_taskDue.emplace(token, due);
    return token;
}

void EventLoop::UnscheduleDelayedTask(TaskToken& token)
{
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

void EventLoop::Trigger(Task task)
{
    {
        std::lock_guard<std::mutex> lock(m_triggerMutex);
        m_triggered.push_back(std::move(task));
    }
    Wake();
}

void EventLoop::Wake()
{
    const uint64_t one = 1;
    while (write(m_wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
    }
}

int EventLoop::NextWaitMs() const
{
    if (m_tasks.empty()) {
        return -1;
    }
    const int64_t waitUs = m_tasks.begin()->first.first - NowUs();
    if (waitUs <= 0) {
        return 0;
    }
    // Round up so that a task is never woken for a millisecond too early and spun on.
    const int64_t ms = (waitUs + 999) / 1000;
    return ms > 1000000 ? 1000000 : static_cast<int>(ms);
}

void EventLoop::RunDueTasks(const std::atomic<bool>& watch)
{
    const int64_t now = NowUs();
    // Only tasks due now: a task scheduled with zero delay by a running task waits for the next
    // pass.
    while (!watch.load() && !m_tasks.empty() && m_tasks.begin()->first.first < now + 1 &&
           m_tasks.begin()->first.second < m_nextTokenAtPass) {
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
        tasks.swap(m_triggered);
    }
    for (auto& task : tasks) {
        task();
    }
}

void EventLoop::Run(const std::atomic<bool>& watch)
{
    epoll_event events[16];
    while (!watch.load()) {
        // Tasks first: a task due now (a zero time-out) runs before any socket is read.
        RunTriggered();
        m_nextTokenAtPass = m_nextToken;
        RunDueTasks(watch);
        if (watch.load()) {
            break;
        }
        const int n = epoll_wait(m_epollFd, events, 16, NextWaitMs());
        for (int i = 0; i < n && !watch.load(); ++i) {
            const int fd = events[i].data.fd;
            if (fd == m_wakeFd) {
                uint64_t count = 0;
                while (read(m_wakeFd, &count, sizeof(count)) > 0) {
                }
                continue;
            }
            const auto it = m_readers.find(fd);
            if (it != m_readers.end()) {
                auto handler = it->second;  // the handler may remove itself
                (*handler)();
            }
        }
    }
}

}  // namespace rtspcore
