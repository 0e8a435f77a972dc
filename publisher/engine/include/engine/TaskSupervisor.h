// The life of the publisher's tasks: one source thread per task, made for the task's kind from what
// its new-task dialog asked; paused, resumed, started again once its old thread has ended, and
// ended in the background, so no call waits for a source. Once asked to, it stops the stream
// server after the last task has ended; its own end stops the server at once, with no wait for
// the tasks' players. It owns every task thread and reports the tasks' states and result codes
// by signals; the window only shows them. GUI thread.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <set>

#include "probe/PublishTypes.h"

class CThread;

class TaskSupervisor : public QObject {
    Q_OBJECT

public:
    // What a dialog asked for: a task starts, and starts again, from it.
    struct TaskSource {
        int kind = 0;  // an EFILEITEMTYPE
        int publishType = 0;
        QString taskName;
        QString source;
        QString urlName;
    };
    // Makes the source thread of a kind, or null for a kind without one.
    using ThreadFactory = std::function<CThread*(int kind)>;

    explicit TaskSupervisor(ThreadFactory makeThread = &NewSourceThread,
                            std::function<void()> stopServer = &StopStreamServer);
    ~TaskSupervisor() override;

    // The thread that publishes a source of `kind`, or null.
    static CThread* NewSourceThread(int kind);

    // Makes and starts the task's thread; a task that cannot start is reported failed and keeps
    // its source for a restart.
    void Start(int taskId, const TaskSource& source);
    // A paused task goes on as it was defined.
    void Resume(int taskId);
    // Reported paused at once; the thread's own report follows and changes nothing.
    void Pause(int taskId);
    // A failed publisher never recovers: the task gets a new thread once the old one has ended,
    // so its publish name is free again. Reported starting until then.
    void Restart(int taskId);
    // The task ends in the background and is reported removed at once; nothing it says after
    // this reaches the signals.
    void Remove(int taskId);
    // The stream server stops once no task runs or is still ending (at once when none does).
    void StopServerWhenIdle();
    // How many tasks of a kind run or are still ending.
    int TaskCount(int kind) const;

signals:
    void SigUpdateTask(mediaprobe::STTASKINFO info);
    void SigDetRet(int code);
    // A desktop task's thread has ended: another may be made.
    void SigDesktopTaskEnded();

private:
    struct Task {
        std::unique_ptr<CThread> thread;
        int kind = 0;
    };

    static void StopStreamServer();
    void Report(int state, int taskId, bool remove = false);
    // Asks the thread to end, silent from then on; it is deleted once it has ended for good.
    void EndInBackground(int taskId, Task task);
    void ForgetEndedTask(int taskId);
    void StopServerIfIdle();

    ThreadFactory m_makeThread;
    std::function<void()> m_stopServer;
    std::map<int, Task> m_tasks;
    // Ended tasks whose threads have not finished yet, by task id.
    std::map<int, Task> m_endingTasks;
    // Every task's source, by task id, until the task is removed.
    std::map<int, TaskSource> m_sources;
    // Restarted tasks waiting for their old thread to end.
    std::set<int> m_pendingRestarts;
    bool m_stopServerWhenIdle = false;
};
