// The main window's tasks: new tasks from the dialogs, start, pause and removal from the table,
// the threads' reports and result codes, and the end of every task when the window closes.
#include <QCloseEvent>

#include "CDeskTopFileDlg.h"
#include "CLocalFileDlg.h"
#include "CStreamFileDlg.h"
#include "NonModalMessageBox.h"
#include "PublisherText.h"
#include "Sendaro.h"
#include "WidgetDataArea.h"
#include "engine/CProtocol.h"
#include "engine/PublishRecords.h"
#include "engine/CThreadDesktop.h"
#include "engine/CThreadLocalFile.h"
#include "engine/CThreadNetStream.h"
#include "probe/TaskHelpers.h"

namespace {

struct ResultText {
    int code;
    bool success;
    const char* key;
    const char* english;
};

// Rows are matched by code, and the success flag picks the title: code 1 shows the audio text
// under the success title, code 5 the same English words under the failure title. Codes 2 and 3
// share one text.
constexpr ResultText kResultTexts[] = {
    {1, true, "IDS_RVH_PUB_D_AUDIO_NSUPPORT", "Audio not Support"},
    {2, false, "IDS_RVH_PUB_D_VIDEO_NSUPPORT", "Vedio not Support"},
    {3, false, "IDS_RVH_PUB_D_VIDEO_NSUPPORT", "Vedio not Support"},
    {4, false, "IDS_RVH_PUB_D_DET_FAILED", "Error"},
    {5, false, "IDS_RVH_PUB_D_AUDIO_NSUPPORT_FAIL", "Audio not Support"},
    {19, false, "IDS_RVH_PUB_D_URL_INVALID", "Url Invalid"},
    {kDetSourceEnded, false, "IDS_RVH_PUB_D_SOURCE_ENDED", "The source stream has ended"},
    {35, false, "IDS_RVH_PUB_D_DESKTOP_INVALID", "Desktop Invalid"},
    {kDetCaptureLost, false, "IDS_RVH_PUB_D_CAPTURE_LOST",
     "The desktop can no longer be captured: its display was closed"},
    {kDetCaptureNotEncoded, false, "IDS_RVH_PUB_D_CAPTURE_NOT_ENCODED",
     "The desktop capture could not be encoded"},
    {67, false, "IDS_RVH_PUB_D_ERROR", "Error"},
    {kDetNoTransform, false, "IDS_RVH_PUB_D_NO_TRANSFORM",
     "The file's stream format cannot be published"},
    {131, false, "IDS_RVH_PUB_D_FILE_INVALID", "File Invalid"},
    {259, false, "IDS_RVH_PUB_D_SYS_NSUPPORT", "Error"},
};

// The caller owns the result. An unknown kind and a failed allocation both give null, which
// StartTaskThread reports as a failed task.
CThread* NewSourceThread(int kind)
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

}  // namespace

template <typename Dialog>
void Sendaro::RunDialog(Dialog* dialog)
{
    // An open dialog keeps its nested event loop running, so a second request can get here and
    // must not reset or execute it again.
    if (dialog == nullptr || dialog->isVisible())
        return;
    dialog->ResetForShow();
    dialog->exec();
}

void Sendaro::OnShowDlg(EFILEITEMTYPE kind)
{
    switch (kind) {
        case mediaprobe::FILE_ITEM_LOCAL_FILE:
            RunDialog(m_pLocalFileDlg);
            break;
        case mediaprobe::FILE_ITEM_NET_STREAM:
            RunDialog(m_pStreamFileDlg);
            break;
        case mediaprobe::FILE_ITEM_DESKTOP:
            if (TaskCount(mediaprobe::FILE_ITEM_DESKTOP) > 0) {
                NonModalMessageBox::MsgBox(
                    this, QString(), PublisherText("IDS_ONE_DESKTASK_SUPPORT", "Not Support"));
                return;
            }
            RunDialog(m_pDeskTopFileDlg);
            break;
        default:
            break;
    }
}

void Sendaro::OnPublic(int kind, int publishType, QString taskName, QString source, QString urlName)
{
    const int taskId = mediaprobe::NextTaskId();
    emit SigAddItem(kind, taskId, taskName, publishType, urlName);
    // Kept apart from the thread, so that a restart can repeat the request after the thread is
    // gone. StartTaskThread reads this entry with at(), which throws if it is absent, so it is
    // stored first.
    m_taskSources[taskId] = TaskSource{kind, publishType, taskName, source, urlName};
    StartTaskThread(taskId);
}

void Sendaro::StartTaskThread(int taskId)
{
    const TaskSource& from = m_taskSources.at(taskId);
    std::unique_ptr<CThread> thread(NewSourceThread(from.kind));
    const bool made =
        thread && connect(thread.get(), &CThread::SigUpdateTask, this, &Sendaro::OnUpdateTaskTable) &&
        connect(thread.get(), &CThread::SigDetRet, this, &Sendaro::OnDetRet);
    if (made) {
        CThread* started = thread.get();
        // Filed before SetTask, so that slots running during the call find the task. The raw
        // pointer was taken beforehand because the move empties `thread`.
        m_mapTask[taskId] = Task{std::move(thread), from.kind};
        if (started->SetTask(from.taskName, from.source, from.urlName, from.publishType, taskId))
            return;
        // Deletes the thread. With no entry left, a later restart goes straight to
        // StartTaskThread.
        m_mapTask.erase(taskId);
    }
    // The row stays, marked failed, until the user restarts or removes it.
    OnUpdateTaskTable(STTASKINFO{mediaprobe::PUBLISH_FAIL, taskId, false});
}

void Sendaro::OnRestartTask(int taskId)
{
    // A removed task has nothing to repeat, and a second request while the old thread is still
    // ending must not queue another restart.
    if (m_taskSources.count(taskId) == 0 || m_pendingRestarts.count(taskId) != 0)
        return;
    OnUpdateTaskTable(STTASKINFO{mediaprobe::PUBLISH_STARTING, taskId, false});
    const auto it = m_mapTask.find(taskId);
    if (it == m_mapTask.end()) {
        StartTaskThread(taskId);
        return;
    }
    // A failed publisher never recovers: the task gets a new thread and publisher.
    it->second.thread->StopTask(taskId, true);
    Task old = std::move(it->second);
    m_mapTask.erase(it);
    // Must precede EndInBackground, which calls ForgetEndedTask at once when the thread is not
    // running; that method starts the new thread only if it finds the id here.
    m_pendingRestarts.insert(taskId);
    EndInBackground(taskId, std::move(old));
}

void Sendaro::OnStartTask(int taskId)
{
    const auto it = m_mapTask.find(taskId);
    if (it == m_mapTask.end() || !it->second.thread)
        return;
    // A resume: the thread keeps what its first call gave it.
    it->second.thread->SetTask(QString(), QString(), QString(), mediaprobe::RVH_PUBLISH_HLS,
                               taskId);
}

void Sendaro::OnStopTask(int taskId, bool remove)
{
    // Dropping the pending restart keeps ForgetEndedTask from starting a new thread for a removed
    // row.
    if (remove) {
        m_taskSources.erase(taskId);
        m_pendingRestarts.erase(taskId);
    }
    const auto it = m_mapTask.find(taskId);
    if (it != m_mapTask.end()) {
        it->second.thread->StopTask(taskId, remove);
        if (!remove) {
            // The row says so at once; the thread's own report follows and changes nothing.
            OnUpdateTaskTable(STTASKINFO{mediaprobe::PUBLISH_PAUSE, taskId, false});
            return;
        }
        Task task = std::move(it->second);
        m_mapTask.erase(it);
        EndInBackground(taskId, std::move(task));
    }
    // The row goes at once: the task ends in the background and says nothing more.
    if (remove)
        OnUpdateTaskTable(STTASKINFO{mediaprobe::PUBLISH_PAUSE, taskId, true});
}

void Sendaro::EndInBackground(int taskId, Task task)
{
    CThread* thread = task.thread.get();
    // Cuts the old thread's reports, so that they cannot overwrite the row of a restarted task. It
    // has to come before the connect below, which it would otherwise undo as well.
    disconnect(thread, nullptr, this, nullptr);
    connect(
        thread, &QThread::finished, this, [this, taskId] { ForgetEndedTask(taskId); },
        Qt::QueuedConnection);
    // Keeps the thread object alive until it has finished, because destroying a QThread that still
    // runs is a fatal error in Qt.
    m_endingTasks[taskId] = std::move(task);
    // A thread that never started, or has returned already, sends no finish any more.
    if (!thread->isRunning())
        ForgetEndedTask(taskId);
}

void Sendaro::ForgetEndedTask(int taskId)
{
    // No entry means the end was handled already, as when the direct call in EndInBackground came
    // before the queued one.
    const auto it = m_endingTasks.find(taskId);
    if (it == m_endingTasks.end())
        return;
    // Read before the erase, which destroys the entry and its thread.
    const bool desktop = it->second.kind == mediaprobe::FILE_ITEM_DESKTOP;
    m_endingTasks.erase(it);
    // erase returns 1 for a waiting restart and clears it in the same step. The task then goes on,
    // so neither the desktop signal nor the check for stopping the server follows.
    if (m_pendingRestarts.erase(taskId) != 0) {
        StartTaskThread(taskId);
        return;
    }
    if (desktop)
        emit SigDelDeskTask();
    StopServerAfterTasks();
}

void Sendaro::StopServerAfterTasks()
{
    // With two tasks still ending at close, the call from closeEvent and the first finish return
    // here, and the second finish stops the server. Clearing the flag keeps later calls from
    // stopping it again.
    if (!m_closing || !m_mapTask.empty() || !m_endingTasks.empty())
        return;
    m_closing = false;
    CProtocol::StopServer();
}

void Sendaro::OnUpdateTaskTable(STTASKINFO info)
{
    emit SigUpdateTaskState(info);
}

void Sendaro::OnDetRet(int code)
{
    // A code with no row shows nothing. Code 19, for example, gives the failure title and the
    // invalid URL text.
    for (const ResultText& result : kResultTexts) {
        if (result.code != code)
            continue;
        const QString title = result.success ? PublisherText("IDS_RVH_PUB_SUCCESS", "Successed")
                                             : PublisherText("IDS_RVH_PUB_FAILED", "Failed");
        NonModalMessageBox::MsgBox(this, title, PublisherText(result.key, result.english));
        return;
    }
}

void Sendaro::On_ScreenResized(int)
{
    if (TaskCount(mediaprobe::FILE_ITEM_DESKTOP) == 0)
        return;
    NonModalMessageBox::MsgBox(
        this, PublisherText("IDS_Global_Information", "Information"),
        PublisherText("IDS_RVH_PUB_D_DESK_SCREEN_RESIZE", "The screen resolution is changed"));
}

void Sendaro::closeEvent(QCloseEvent* event)
{
    CustomDialog::closeEvent(event);
    // Set before the stops, because a task whose thread is not running can end at once and reach
    // StopServerAfterTasks before this method does.
    m_closing = true;
    if (m_pDataArea != nullptr)
        m_pDataArea->StopAllTasks();
    // Covers a close with no tasks, when no finish would come to trigger the stop.
    StopServerAfterTasks();
}
