#include "engine/TaskSupervisor.h"

#include <new>

#include "engine/CProtocol.h"
#include "engine/CThreadDesktop.h"
#include "engine/CThreadLocalFile.h"
#include "engine/CThreadNetStream.h"

TaskSupervisor::TaskSupervisor(ThreadFactory makeThread, std::function<void()> stopServer)
    : m_makeThread(std::move(makeThread)), m_stopServer(std::move(stopServer))
{
    qRegisterMetaType<mediaprobe::STTASKINFO>("STTASKINFO");
}

TaskSupervisor::~TaskSupervisor()
{
    // No task outlives its owner, so none ends in the background any more: each is asked to end,
    // and the server stops before they are waited for. Its stop ends at once the time the players
    // of an ending point had to leave after their BYE, which a silent player would fill; every
    // other wait of a task ends with its end request, so the joins are short.
    const bool tasksLeft = !m_tasks.empty() || !m_endingTasks.empty();
    for (auto& [taskId, task] : m_tasks)
        task.thread->StopTask(taskId, true);
    if (tasksLeft || m_stopServerWhenIdle)
        m_stopServer();
    m_tasks.clear();
    m_endingTasks.clear();
}

CThread* TaskSupervisor::NewSourceThread(int kind)
{
    switch (kind) {
        case mediaprobe::FILE_ITEM_LOCAL_FILE:
            return new (std::nothrow) CThreadLocalFile();
        case mediaprobe::FILE_ITEM_NET_STREAM:
            return new (std::nothrow) CThreadNetStream();
        case mediaprobe::FILE_ITEM_DESKTOP:
            return new (std::nothrow) CThreadDesktop();
        default:
            return nullptr;
    }
}

void TaskSupervisor::StopStreamServer()
{
    CProtocol::StopServer();
}

void TaskSupervisor::Report(int state, int taskId, bool remove)
{
    emit SigUpdateTask(mediaprobe::STTASKINFO{state, taskId, remove});
}

void TaskSupervisor::Start(int taskId, const TaskSource& source)
{
    m_sources[taskId] = source;
    std::unique_ptr<CThread> thread(m_makeThread(source.kind));
    // Queued: a thread reports from its own thread, and what it reported before it was silenced
    // arrives in order.
    const bool made = thread &&
                      connect(thread.get(), &CThread::SigUpdateTask, this,
                              &TaskSupervisor::SigUpdateTask, Qt::QueuedConnection) &&
                      connect(thread.get(), &CThread::SigDetRet, this, &TaskSupervisor::SigDetRet,
                              Qt::QueuedConnection);
    if (made) {
        CThread* started = thread.get();
        m_tasks[taskId] = Task{std::move(thread), source.kind};
        if (started->SetTask(source.taskName, source.source, source.urlName, source.publishType,
                             taskId))
            return;
        m_tasks.erase(taskId);
    }
    // The task stays, failed, until it is restarted or removed.
    Report(mediaprobe::PUBLISH_FAIL, taskId);
}

void TaskSupervisor::Resume(int taskId)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    // The thread keeps what its first call gave it.
    it->second.thread->SetTask(QString(), QString(), QString(), mediaprobe::RVH_PUBLISH_HLS,
                               taskId);
}

void TaskSupervisor::Pause(int taskId)
{
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end())
        return;
    it->second.thread->StopTask(taskId, false);
    Report(mediaprobe::PUBLISH_PAUSE, taskId);
}

void TaskSupervisor::Restart(int taskId)
{
    const auto source = m_sources.find(taskId);
    if (source == m_sources.end() || m_pendingRestarts.count(taskId) != 0)
        return;
    Report(mediaprobe::PUBLISH_STARTING, taskId);
    const auto it = m_tasks.find(taskId);
    if (it == m_tasks.end()) {
        Start(taskId, source->second);
        return;
    }
    Task old = std::move(it->second);
    m_tasks.erase(it);
    m_pendingRestarts.insert(taskId);
    EndInBackground(taskId, std::move(old));
}

void TaskSupervisor::Remove(int taskId)
{
    m_sources.erase(taskId);
    m_pendingRestarts.erase(taskId);
    const auto it = m_tasks.find(taskId);
    if (it != m_tasks.end()) {
        Task task = std::move(it->second);
        m_tasks.erase(it);
        EndInBackground(taskId, std::move(task));
    }
    Report(mediaprobe::PUBLISH_PAUSE, taskId, true);
}

void TaskSupervisor::EndInBackground(int taskId, Task task)
{
    CThread* thread = task.thread.get();
    // Silenced before it is asked to end: a report it sends as it ends would be delivered after a
    // later disconnect, and a restarted task keeps its id.
    disconnect(thread, nullptr, this, nullptr);
    thread->StopTask(taskId, true);
    // Not on `finished`: that is delivered while the thread may still be inside its emission.
    connect(thread, &CThread::SigEnded, this, [this, taskId] { ForgetEndedTask(taskId); });
    m_endingTasks[taskId] = std::move(task);
    // A thread that never started, or has ended before the connection, announces nothing any more.
    if (thread->HasEnded())
        ForgetEndedTask(taskId);
}

void TaskSupervisor::ForgetEndedTask(int taskId)
{
    const auto it = m_endingTasks.find(taskId);
    if (it == m_endingTasks.end())
        return;
    const bool desktop = it->second.kind == mediaprobe::FILE_ITEM_DESKTOP;
    m_endingTasks.erase(it);
    if (m_pendingRestarts.erase(taskId) != 0) {
        Start(taskId, m_sources.at(taskId));
        return;
    }
    if (desktop)
        emit SigDesktopTaskEnded();
    StopServerIfIdle();
}

void TaskSupervisor::StopServerWhenIdle()
{
    m_stopServerWhenIdle = true;
    StopServerIfIdle();
}

void TaskSupervisor::StopServerIfIdle()
{
    if (!m_stopServerWhenIdle || !m_tasks.empty() || !m_endingTasks.empty())
        return;
    m_stopServerWhenIdle = false;
    m_stopServer();
}

int TaskSupervisor::TaskCount(int kind) const
{
    int count = 0;
    for (const auto* tasks : {&m_tasks, &m_endingTasks})
        for (const auto& [id, task] : *tasks)
            count += task.kind == kind ? 1 : 0;
    return count;
}
