/*
 * Wraps one stream client handle: Open creates it, registers both callbacks and opens it, after
 * which data go to the plain callback and messages to a Qt signal. A mutex guards the handle and
 * the opening and cancelled flags, so CancelOpen can interrupt an Open in progress on another
 * thread. SetDataCallback takes no lock, so it belongs before Open.
 */
#include "engine/CNetStream.h"

#include <QUrl>

#include <atomic>
#include <cstring>

#include "Ravlink.h"

namespace {

// The stream client's own bound of an open.
std::atomic<int> g_openTimeoutMs{10000};

}  // namespace

CNetStream::CNetStream() = default;

CNetStream::~CNetStream()
{
    // No callback may reach a freed stream.
    if (m_id >= 0)
        RVL_Destroy(m_id);
}

void CNetStream::SetDataCallback(DataCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

bool CNetStream::IsPullUrl(const QString& url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == "rtsp" || scheme == "http" || scheme == "https";
}

void CNetStream::SetOpenTimeout(int ms)
{
    g_openTimeoutMs = ms;
}

bool CNetStream::Open(const QString& url)
{
    m_openResult = RVL_OK;
    m_fellSilent = false;
    if (!IsPullUrl(url))
        return false;
    // The stream client takes UTF-8.
    const int32_t id = RVL_Create(url.toUtf8().constData(), 0);
    if (id < 0)
        return false;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // A cancel that came before the handle was stored found nothing to close, so the new
        // handle is destroyed here.
        if (m_cancelled) {
            RVL_Destroy(id);
            return false;
        }
        m_id = id;
        m_opening = true;
    }
    int32_t result = RVL_SetTimeout(id, g_openTimeoutMs);
    // Each step runs only if the one before succeeded, so the result keeps the first failure.
    if (result == RVL_OK)
        result = RVL_SetMsgCallBack(id, &CNetStream::OnMessage, this);
    if (result == RVL_OK)
        result = RVL_Open(id, &CNetStream::OnData, this);
    const bool opened = result == RVL_OK;
    m_openResult = result;
    bool cancelled = false;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        m_opening = false;
        cancelled = m_cancelled;
    }
    if (opened && !cancelled)
        return true;
    // A cancel can also land after a successful open; OpenResult then stays RVL_OK although Open
    // returns false.
    Close();
    return false;
}

int32_t CNetStream::OpenResult() const
{
    return m_openResult;
}

void CNetStream::CancelOpen()
{
    int32_t id = -1;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        // Set even when no open is in progress, so that an Open yet to store its handle still sees
        // it.
        m_cancelled = true;
        if (!m_opening)
            return;
        id = m_id;
    }
    // Still connecting, the stream client gives the open up without waiting for the peer.
    RVL_Close(id);
}

bool CNetStream::Close()
{
    int32_t id = -1;
    {
        const std::lock_guard<std::mutex> guard(m_mutex);
        id = m_id;
        // Taking the handle under the lock lets a second Close, or the destructor, find -1 and not
        // destroy it twice.
        m_id = -1;
    }
    if (id < 0)
        return false;
    const bool closed = RVL_Close(id) == RVL_OK;
    // Destroy comes first in the expression, so a failed close still releases the handle.
    return RVL_Destroy(id) == RVL_OK && closed;
}

void CNetStream::OnData(int32_t id, int32_t dataType, void* data, int32_t length, void* user)
{
    auto* self = static_cast<CNetStream*>(user);
    if (self != nullptr && self->m_callback != nullptr)
        self->m_callback(id, dataType, data, length, self->m_user);
}

void CNetStream::OnMessage(int32_t, int32_t msgType, char* text, int32_t, void* user)
{
    auto* self = static_cast<CNetStream*>(user);
    if (self == nullptr)
        return;
    // Known before the message is: a receiver asks why at once.
    if (msgType == STREAM_CLOSE)
        self->m_fellSilent = text != nullptr && std::strcmp(text, RVL_LOST_SILENT) == 0;
    emit self->SigNetStreamMsg(msgType);
}

bool CNetStream::FellSilent() const
{
    return m_fellSilent;
}
