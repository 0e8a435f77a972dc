/*
 * Waits for ready descriptors and runs tasks that other threads hand over, both on the loop's
 * thread. Each descriptor is registered with a key, which waitOnce passes back to the caller's
 * handler; kWakeKey is kept for the internal eventfd. post queues a task under m_lock and makes
 * that eventfd readable, which ends a blocked wait.
 */
#include "net/EpollReactor.h"

#include <cerrno>

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace pelliton {

namespace {
constexpr int kMaxEvents = 256;
}  // namespace

EpollReactor::EpollReactor()
    : m_epoll(epoll_create1(EPOLL_CLOEXEC)), m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    if (isOpen())
        add(m_wake, EPOLLIN, kWakeKey);
}

EpollReactor::~EpollReactor()
{
    if (m_wake >= 0)
        close(m_wake);
    if (m_epoll >= 0)
        close(m_epoll);
}

int EpollReactor::add(int fd, uint32_t events, uint64_t key)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    return epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
}

int EpollReactor::modify(int fd, uint32_t events, uint64_t key)
{
    epoll_event event{};
    event.events = events;
    event.data.u64 = key;
    return epoll_ctl(m_epoll, EPOLL_CTL_MOD, fd, &event);
}

int EpollReactor::remove(int fd)
{
    return epoll_ctl(m_epoll, EPOLL_CTL_DEL, fd, nullptr);
}

void EpollReactor::post(std::function<void()> task)
{
    bool first;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        first = m_posted.empty();
        m_posted.push_back(std::move(task));
    }
    // Only a task put into an empty queue writes to the eventfd: three posts before the loop takes
    // them cost one wake-up.
    if (first)
        wake();
}

void EpollReactor::wake()
{
    const uint64_t one = 1;
    // A full counter already wakes the loop; nothing else can fail here.
    [[maybe_unused]] ssize_t written = write(m_wake, &one, sizeof one);
}

bool EpollReactor::runPosted()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The swap lets tasks run without the lock, so a task may itself post; what it posts waits
        // for the next call.
        tasks.swap(m_posted);
    }
    for (auto& task : tasks)
        task();
    return !tasks.empty();
}

int EpollReactor::waitOnce(int timeoutMs, const std::function<void(uint64_t, uint32_t)>& onEvent)
{
    epoll_event events[kMaxEvents];
    const int count = epoll_wait(m_epoll, events, kMaxEvents, timeoutMs);
    // An interrupted wait skips the posted tasks, but their wake-up is still unread in the
    // eventfd, so the next wait returns at once.
    if (count < 0)
        return errno == EINTR ? 0 : -1;
    for (int i = 0; i < count; ++i) {
        if (events[i].data.u64 == kWakeKey) {
            uint64_t value;
            [[maybe_unused]] ssize_t got = read(m_wake, &value, sizeof value);
            continue;
        }
        onEvent(events[i].data.u64, events[i].events);
    }
    runPosted();
    return count;
}

}  // namespace pelliton
