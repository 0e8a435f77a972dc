/*
 * Opens a stream just to learn whether it can be opened, then closes it. Start launches Run on a
 * worker, which publishes its session so that Cancel can close it from the owner's thread; the
 * result returns through a queued On_WorkerDone. The session, the cancel flag and the result are
 * shared under m_mutex, while m_bRunning stays on the owner's thread.
 */
#include "StreamTrial.h"

#include <QByteArray>

#include "Ravlink.h"

namespace {

// The trial proves only that the session opens; its data is ignored.
void IgnoreData(int32_t, int32_t, void*, int32_t, void*) {}

}  // namespace

StreamTrial::StreamTrial(QObject* parent) : QObject(parent) {}

StreamTrial::~StreamTrial()
{
    // Cancelling first cuts the wait short; the join must finish before the members the worker
    // uses are destroyed.
    Cancel();
    JoinWorker();
}

int32_t StreamTrial::Run(const QString& url, int transmitMode, int port, StreamTrial* cancelSource)
{
    if (url.isEmpty() || transmitMode < 0 || transmitMode > 2 || port < 0)
        return -1;
    const QByteArray text = url.toLocal8Bit();
    const int32_t session = RVL_Create(text.constData(), 0);
    if (session == -1)
        return -1;
    RVL_SetTimeout(session, kTimeoutMs);
    int32_t result = 0;
    if (url.contains("rtsp://"))
        result = RVL_SetTransmitMode(session, transmitMode, port);
    // Publishing precedes the open: an earlier Cancel skips the open with -1, a later one finds
    // the session to close.
    if (result == 0 && cancelSource && !cancelSource->Publish(session))
        result = -1;
    if (result == 0)
        result = RVL_Open(session, IgnoreData, cancelSource);
    // Withdrawn before the session is destroyed, so Cancel cannot close a dead handle.
    if (cancelSource)
        cancelSource->Withdraw();
    if (result == 0)
        RVL_Close(session);
    RVL_Destroy(session);
    return result;
}

bool StreamTrial::Start(const QString& url, int transmitMode, int port)
{
    if (m_bRunning)
        return false;
    // A finished thread is still joinable, and assigning over it would terminate the program.
    JoinWorker();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = false;
    }
    m_bRunning = true;
    m_worker = std::thread([this, url, transmitMode, port] {
        const int32_t result = Run(url, transmitMode, port, this);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nResult = result;
        }
        // The result travels under the lock; the queued call only says that it is there.
        QMetaObject::invokeMethod(this, "On_WorkerDone", Qt::QueuedConnection);
    });
    return true;
}

void StreamTrial::On_WorkerDone()
{
    m_bRunning = false;
    int32_t result = 0;
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        result = m_nResult;
        cancelled = m_bCancelled;
    }
    // Also drops a result when Cancel came after the worker finished but before this slot ran.
    if (!cancelled)
        emit Sig_Finished(result);
}

void StreamTrial::Cancel()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCancelled = true;
    if (m_nSession != -1)
        RVL_Close(m_nSession);
}

bool StreamTrial::Publish(int32_t session)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCancelled)
        return false;
    m_nSession = session;
    return true;
}

void StreamTrial::Withdraw()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nSession = -1;
}

void StreamTrial::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}
