// Paces the insertion of many rows into the file task table: emits the indices 0 to the count
// (inclusive), one every 20 ms, which the table receives queued on the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>

#include <QThread>

class BatchAddThread : public QThread {
    Q_OBJECT

public:
    BatchAddThread() = default;
    ~BatchAddThread() override;

    // The count of the next run; set while the thread is idle.
    void SetCount(int32_t count) { m_nCount = count; }
    // Clears the stop flag and starts unless running; returns whether it was already running.
    bool Start();
    // Sets the stop flag and waits for the thread to end.
    void Stop();

signals:
    void SigLoadIndex(int index);

protected:
    void run() override;

private:
    std::atomic<bool> m_bStop{true};
    std::atomic<int32_t> m_nCount{0};
};
