#include "engine/CThread.h"

#include <QDeadlineTimer>

#include <chrono>

#include "engine/CHtrlPublisher.h"
#include "engine/CRtmpPulisher.h"
#include "engine/CRtspPulisher.h"

namespace {

// Pacing is cancelled and every wait is woken before the join, so run returns within one short
// pass; the bound only tells a wedged source apart in the log.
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

void CThread::Pause(int ms)
{
    std::unique_lock<std::mutex> guard(m_wakeMutex);
    m_wake.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_woken; });
    m_woken = false;
}

void CThread::Wake()
{
    {
        const std::lock_guard<std::mutex> guard(m_wakeMutex);
        m_woken = true;
    }
    m_wake.notify_all();
}

void CThread::FinishRun()
{
    running = false;
    if (publisher != nullptr)
        publisher->CancelPacing();
    Wake();
    if (!wait(QDeadlineTimer(kJoinBoundMs))) {
        qWarning("task %d: its source thread is slow to end", taskId);
        wait();
    }
    // What run did is now this thread's to see and free.
    m_runEnded.load(std::memory_order_acquire);
}
