// A task's source thread: reads one source and hands its media header and data to the task's
// publisher. The GUI thread sets the task up, pauses, resumes and ends it; the thread reports its
// states (SigUpdateTask) and its detection and error codes (SigDetRet) through queued signals.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "engine/CProtocol.h"
#include "probe/PublishTypes.h"

class CThread : public QThread {
    Q_OBJECT

public:
    CThread();
    ~CThread() override;

    // Stores the values at the first call (a resume passes empty texts), creates the publisher
    // and (re)starts the task; false when it cannot start.
    virtual bool SetTask(QString taskName, QString source, QString urlName, int publishType,
                         int taskId) = 0;
    // For this task's id: pauses (remove false) or ends (remove true) on the next pass; true.
    virtual bool StopTask(int taskId, bool remove) = 0;

    int TaskId() const { return taskId; }

signals:
    void SigUpdateTask(mediaprobe::STTASKINFO info);
    void SigDetRet(int code);

protected slots:
    // The publisher's failure after set-up: the same code, then the failed state.
    void OnProtoError(int code);

protected:
    void StoreValues(const QString& name, const QString& src, const QString& url, int type, int id);
    // Creates the publisher for the publish type when there is none; false without one.
    bool CreatePublisher();
    void Report(int state);
    void ReportEnd(bool remove);
    // Waits up to `ms`, or less when the task is stopped or ended meanwhile.
    void Pause(int ms);
    // Wakes the loop's wait: a stop request takes effect at once.
    void Wake();
    // For the destructors: ends the loop and waits for run to return.
    void FinishRun();

    // Held by each run for its whole length: its end is published to the thread that joins it.
    // (QThread's join synchronises inside Qt, out of sight of the race detector.)
    class RunScope {
    public:
        explicit RunScope(CThread& thread) : m_thread(thread) {}
        ~RunScope() { m_thread.m_runEnded.store(true, std::memory_order_release); }
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;

    private:
        CThread& m_thread;
    };

    QString taskName;
    QString source;
    QString urlName;
    int taskId = 0;
    int publishType = 0;
    bool paramsStored = false;
    CProtocol* publisher = nullptr;

    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> removeRequested{false};
    std::atomic<bool> reportStarted{false};
    std::atomic<bool> feeding{false};

private:
    std::atomic<bool> m_runEnded{false};
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_woken = false;
};
