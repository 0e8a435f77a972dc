// A task's source thread: reads one source and hands its media header and data to the task's
// publisher. The GUI thread sets the task up, pauses, resumes and ends it through the task's one
// control, and never waits for it: the thread does every slow step of an end itself (closing its
// source, stopping its publisher) and then returns. It reports its states (SigUpdateTask) and its
// detection and error codes (SigDetRet) through queued signals.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <memory>

#include "engine/CProtocol.h"
#include "engine/TaskControl.h"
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
    // For this task's id: pauses (remove false) or ends (remove true) at once, without waiting
    // for the thread; true. An end cannot be taken back.
    virtual bool StopTask(int taskId, bool remove) = 0;

    int TaskId() const { return taskId; }
    // True once the thread's run has ended (SigEnded is on its way or delivered) and it has not been
    // started again, or when it never started: the object may be deleted without waiting for it.
    bool HasEnded() const;

signals:
    void SigUpdateTask(mediaprobe::STTASKINFO info);
    void SigDetRet(int code);
    // The thread has ended for good; emitted on the thread that owns the object.
    void SigEnded();

protected slots:
    // The publisher's failure after set-up: the same code, then the failed state.
    void OnProtoError(int code);

protected:
    // The end notice that PublishEnd posts.
    void customEvent(QEvent* notice) override;

    void StoreValues(const QString& name, const QString& src, const QString& url, int type, int id);
    // Creates the publisher for the publish type when there is none, attached to the task's
    // control; false without one.
    bool CreatePublisher();
    // Asks the loop to publish and starts the thread unless it runs (a resume).
    void BeginPublishing();
    // Asks for a pause or the end; false for another task's id.
    bool RequestStop(int id, bool remove);
    void Report(int state);
    void ReportEnd(bool remove);
    // One pass of a task's loop: waits up to `ms` for a request and reports a new pause; the
    // command in force.
    TaskControl::Command NextPass(int ms);
    // Reports publishing once after each request to publish, as soon as the source is `ready`.
    void ReportPublishingWhen(bool ready);
    // A publisher that failed inside the transform is stopped here, on the task's own thread.
    void StopFailedPublisher();
    // The source has gone for good (a pulled stream ended, the captured display closed): its
    // players are ended with the publish point, not left waiting, and the task fails with `code`.
    void FailWithSourceGone(int code);
    // For the destructors: asks for the end and waits for run to return (at once for a thread
    // its owner deletes only once it has finished).
    void FinishRun();

    // Made by each run as it begins. Once the thread has returned from its run and delivered its
    // `finished` to every slot, it publishes its end and SigEnded follows on the owner's thread:
    // the owner deletes the object only then, as nothing of the thread's own reads it any more.
    // (QThread's join and its queued signals synchronise inside Qt, out of sight of the race
    // detector.)
    class RunScope {
    public:
        explicit RunScope(CThread& thread);
        RunScope(const RunScope&) = delete;
        RunScope& operator=(const RunScope&) = delete;
    };

    QString taskName;
    QString source;
    QString urlName;
    int taskId = 0;
    int publishType = 0;
    bool paramsStored = false;
    CProtocol* publisher = nullptr;
    // The one way the window's requests reach the loop and the publisher's waits.
    const std::shared_ptr<TaskControl> control = std::make_shared<TaskControl>();

private:
    // On the ending thread, after its last read of this object.
    void PublishEnd();

    std::atomic<bool> m_ended{false};
    bool m_failedPublisherStopped = false;
    bool m_publishReportDue = false;
};
