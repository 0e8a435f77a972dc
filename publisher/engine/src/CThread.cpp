#include "engine/CThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>

#include "engine/CHtrlPublisher.h"
#include "engine/CPublisher.h"
#include "engine/CRtmpPulisher.h"
#include "engine/CRtspPulisher.h"

namespace {

// Every wait of the task ends with its end request and its owner deletes it once it has finished,
// so this wait is short; the bound only tells a wedged source apart in the log.
constexpr int kJoinBoundMs = 10000;

QEvent::Type EndedEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

}  // namespace

CThread::CThread() = default;

CThread::RunScope::RunScope(CThread& thread)
{
    // Lives in the task's thread, which deletes what was left to it for deletion only after
    // `finished` has reached every slot: the last step of the thread that is ours. Single shot:
    // the connection is gone by then, so its removal reads nothing of the thread object after
    // the end was published.
    auto* endMark = new QObject;
    connect(&thread, &QThread::finished, endMark, &QObject::deleteLater, Qt::SingleShotConnection);
    connect(endMark, &QObject::destroyed, [&thread] { thread.PublishEnd(); });
}

CThread::~CThread()
{
    // The transform's callbacks end before the publisher goes, also for a task that was never
    // ended.
    if (publisher != nullptr)
        publisher->StopPublish();
    delete publisher;
}

bool CThread::HasEnded() const
{
    return m_ended.load(std::memory_order_acquire) || (!isRunning() && !isFinished());
}

void CThread::PublishEnd()
{
    // Made before the end is published, posted after: nothing of ours touches this object or the
    // notice on this thread once the owner's thread may see the end and delete it.
    auto* notice = new QEvent(EndedEvent());
    m_ended.store(true, std::memory_order_release);
    QCoreApplication::postEvent(this, notice);
}

void CThread::customEvent(QEvent* notice)
{
    // The flag first: the ending thread set it after making the notice, so seeing it set makes the
    // notice ours to read (Qt's hand-over of posted events is out of sight of the race detector).
    // A notice of an earlier run that arrives once the thread has been started again finds it
    // cleared and tells nothing.
    if (m_ended.load(std::memory_order_acquire) && notice->type() == EndedEvent())
        emit SigEnded();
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
    if (isRunning())
        return;
    // A run that has returned published its end; started again, the thread has not ended. Read
    // as well as cleared, so what that run did is this thread's to see before the new run starts.
    m_ended.exchange(false, std::memory_order_acq_rel);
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
    // What the thread did is now this one's to see and free.
    m_ended.load(std::memory_order_acquire);
}
