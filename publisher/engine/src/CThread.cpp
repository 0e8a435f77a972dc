#include "engine/CThread.h"

#include <QDeadlineTimer>


#include "engine/CHtrlPublisher.h"
#include "engine/CPublisher.h"
#include "engine/CRtmpPulisher.h"
#include "engine/CRtspPulisher.h"

namespace {

// Every wait of the task ends with its end request and its owner deletes it once it has finished,
// so this wait is short; the bound only tells a wedged source apart in the log.
constexpr int kJoinBoundMs = 10000;

}  // namespace

CThread::CThread() = default;

CThread::~CThread()
{
    // The transform's callbacks end before the publisher goes, also for a task that was never
    // ended.
    if (publisher != nullptr)
        publisher->StopPublish();
    delete publisher;
}

void CThread::OnProtoError(int code)
{
    emit SigDetRet(code);
    Report(mediaprobe::PUBLISH_FAIL);
}

void CThread::StoreValues(const QString& name, const QString& src, const QString& url, int type,
                          int id)
{
    if (paramsStored)
        return;
    taskName = name;
    source = src;
    urlName = url;
    publishType = type;
    taskId = id;
    paramsStored = true;
}

bool CThread::CreatePublisher()
{
    if (publisher != nullptr)
        return true;
    switch (publishType) {
        case mediaprobe::RVH_PUBLISH_HLS:
            publisher = new CHtrlPublisher;
            break;
        case mediaprobe::RVH_PUBLISH_RTSP:
            publisher = new CRtspPulisher;
            break;
        case mediaprobe::RVH_PUBLISH_RTMP:
            publisher = new CRtmpPulisher;
            break;
        default:
            return false;
    }
    publisher->AttachControl(control);
    return static_cast<bool>(
        connect(publisher, &CProtocol::SigDetRet, this, &CThread::OnProtoError));
}

void CThread::Report(int state)
{
    mediaprobe::STTASKINFO info;
    info.state = state;
    info.taskId = taskId;
    emit SigUpdateTask(info);
}

void CThread::ReportEnd(bool remove)
{
    mediaprobe::STTASKINFO info;
    info.state = mediaprobe::PUBLISH_PAUSE;
    info.taskId = taskId;
    info.remove = remove;
    emit SigUpdateTask(info);
}

void CThread::BeginPublishing()
{
    control->Request(TaskControl::Command::Publish);
    start();
}

bool CThread::RequestStop(int id, bool remove)
{
    if (id != taskId)
        return false;
    control->Request(remove ? TaskControl::Command::End : TaskControl::Command::Pause);
    return true;
}

TaskControl::Command CThread::NextPass(int ms)
{
    bool fresh = false;
    const TaskControl::Command command = control->Next(ms, &fresh);
    if (fresh && command == TaskControl::Command::Pause)
        ReportEnd(false);
    m_publishReportDue |= fresh && command == TaskControl::Command::Publish;
    return command;
}

void CThread::ReportPublishingWhen(bool ready)
{
    if (!m_publishReportDue || !ready)
        return;
    m_publishReportDue = false;
    Report(mediaprobe::PUBLISH_SUCCESS);
}

void CThread::StopFailedPublisher()
{
    auto* failed = qobject_cast<CPublisher*>(publisher);
    if (m_failedPublisherStopped || failed == nullptr || failed->IsEnabled())
        return;
    m_failedPublisherStopped = true;
    failed->StopPublish();
}

void CThread::FailWithSourceGone(int code)
{
    publisher->StopPublish();
    emit SigDetRet(code);
    Report(mediaprobe::PUBLISH_FAIL);
}

void CThread::FinishRun()
{
    control->Request(TaskControl::Command::End);
    if (!wait(QDeadlineTimer(kJoinBoundMs))) {
        qWarning("task %d: its source thread is slow to end", taskId);
        wait();
    }
    // What run did is now this thread's to see and free.
    m_runEnded.load(std::memory_order_acquire);
}
