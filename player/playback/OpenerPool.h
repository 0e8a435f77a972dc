// Runs the blocking part of opening media (probing the file, reading its index head, setting up the
// demuxer) on a few worker threads, so that opening the 16 files of a layout never holds the GUI
// thread; the play area's return of freed heap runs there too. The play area owns the one pool; its
// threads are started on first use and stopped and joined by Stop, which the play area calls before
// its windows go (a piece of work holds its window), and which the destructor calls otherwise.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <QObject>

class OpenerPool : public QObject {
    Q_OBJECT

public:
    explicit OpenerPool(int nThreads);
    ~OpenerPool() override;

    OpenerPool(const OpenerPool&) = delete;
    OpenerPool& operator=(const OpenerPool&) = delete;

    // Runs `work` on a worker thread, then `done` on the thread that owns the pool, unless the
    // pool is gone by then. Work runs in the order posted, at most nThreads pieces at once.
    void Post(std::function<void()> work, std::function<void()> done);
    // Runs what is queued (a closed window's work only gives its port back), then joins; nothing
    // runs afterwards. Posting after Stop is not allowed.
    void Stop();

    // A latch for tests: held, the workers take no work until it is let go or the pool stops, so
    // that a test can keep opens under way while it closes what waits for them.
    void HoldWork(bool bHold);
    // Work posted and not finished yet, held or running.
    int Outstanding();

private:
    void Run();

    const int m_nThreads;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> m_queue;
    bool m_bStopping = false;
    bool m_bHeld = false;
    int m_nRunning = 0;
    std::vector<std::thread> m_threads;
};
