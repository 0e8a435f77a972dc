// The loop's readiness source: one epoll set, and an eventfd that wakes the loop when another
// thread posts a task (responses, freed connections, shutdown). Waiting and running posted
// tasks happen on the loop thread; Post may be called from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace pelliton {

class EpollReactor {
public:
    static constexpr uint64_t kWakeKey = 2;

    EpollReactor();
    ~EpollReactor();
    EpollReactor(const EpollReactor&) = delete;
    EpollReactor& operator=(const EpollReactor&) = delete;

    // False when the epoll set or the eventfd could not be made (errno tells why).
    bool isOpen() const { return m_epoll >= 0 && m_wake >= 0; }

    // 0, or -1 with errno.
    int add(int fd, uint32_t events, uint64_t key);
    int modify(int fd, uint32_t events, uint64_t key);
    int remove(int fd);

    // Runs the task on the loop thread at its next step; the loop wakes when the queue was empty.
    void post(std::function<void()> task);
    // Wakes the loop without a task.
    void wake();

    // Waits up to timeoutMs (-1 without limit) and calls onEvent(key, events) for every ready
    // descriptor, then runs the posted tasks. The count of ready descriptors, or -1.
    int waitOnce(int timeoutMs, const std::function<void(uint64_t, uint32_t)>& onEvent);
    // Runs what is posted now; false when nothing was.
    bool runPosted();

private:
    int m_epoll;
    int m_wake;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_posted;
};

}  // namespace pelliton
