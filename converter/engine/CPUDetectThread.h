// The CPU load sampler: a worker thread that measures the machine's load about every 1.5 s for the
// main window's title bar. The owner starts and stops it; GetCPUUsage is read from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QThread>

class CPUDetectThread : public QThread {
    Q_OBJECT

public:
    explicit CPUDetectThread(QObject* parent = nullptr);
    ~CPUDetectThread() override;

    void StartDetect();
    // Stops the sampling and waits for the thread, which leaves its wait (and a measurement under
    // way) at once.
    void StopDetect();
    int GetCPUUsage() const { return m_nCPUUsage.load(); }

protected:
    void run() override;

private:
    // Both waits of a cycle (within a measurement and between two) end when a stop comes.
    void PauseUnlessStopped(std::chrono::milliseconds span);

    std::atomic<bool> m_bStop{true};
    std::atomic<int> m_nCPUUsage{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};
