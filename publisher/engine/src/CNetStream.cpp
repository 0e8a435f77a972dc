#include "engine/CNetStream.h"

#include <QUrl>

#include "Ravlink.h"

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

bool CNetStream::Open(const QString& url)
{
    if (!IsPullUrl(url))
        return false;
    const std::lock_guard<std::mutex> guard(m_mutex);
    // The stream client takes UTF-8.
    const int32_t id = RVL_Create(url.toUtf8().constData(), 0);
    if (id < 0)
        return false;
    if (RVL_Open(id, &CNetStream::OnData, this) != RVL_OK ||
        RVL_SetMsgCallBack(id, &CNetStream::OnMessage, this) != RVL_OK) {
        RVL_Destroy(id);
        return false;
    }
    m_id = id;
    return true;
}

bool CNetStream::Close()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (m_id < 0)
        return false;
    const int32_t id = m_id;
    if (RVL_Close(id) != RVL_OK)
        return false;
    m_id = -1;
    return RVL_Destroy(id) == RVL_OK;
}

void CNetStream::OnData(int32_t id, int32_t dataType, void* data, int32_t length, void* user)
{
    auto* self = static_cast<CNetStream*>(user);
    if (self != nullptr && self->m_callback != nullptr)
        self->m_callback(id, dataType, data, length, self->m_user);
}

void CNetStream::OnMessage(int32_t, int32_t msgType, char*, int32_t, void* user)
{
    auto* self = static_cast<CNetStream*>(user);
    if (self != nullptr)
        emit self->SigNetStreamMsg(msgType);
}
