#include "RvlSession.h"

#include <utility>

#include "Ravlink.h"
#include "UrlScheme.h"
#include "http/HttpStreamSource.h"
#include "rtsp/GorvikPlugin.h"
#include "rtsp/RtspPluginSource.h"

namespace ravlink {

namespace {
constexpr int32_t kDefaultTunnelPort = 80;
}

RvlSession::RvlSession(int32_t id, std::string url)
    : m_id(id), m_url(std::move(url)), m_gate(std::make_shared<CallbackGate>(id))
{
}

RvlSession::~RvlSession()
{
    Close();
}

int32_t RvlSession::SetTimeout(int32_t timeoutMs)
{
    if (timeoutMs <= 0)
        return RVL_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.openTimeoutMs = timeoutMs;
    return RVL_OK;
}

int32_t RvlSession::SetTransmitMode(int32_t mode, int32_t port)
{
    if (mode < 0 || mode > static_cast<int32_t>(TRANSMIT_HTTP) || port < 0 || port > 65535)
        return RVL_ERR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings.transmitMode = mode;
    m_settings.transmitPort = mode != static_cast<int32_t>(TRANSMIT_HTTP) ? 0
                              : port != 0                                 ? port
                                                                          : kDefaultTunnelPort;
    return RVL_OK;
}

int32_t RvlSession::SetMsgCallback(RvlMsgCallback callback, void* user)
{
    m_gate->SetMsgCallback(callback, user);
    return RVL_OK;
}

int32_t RvlSession::Open(RvlDataCallback callback, void* user)
{
    if (callback == nullptr)
        return RVL_ERR_INVALID_PARAMETER;
    std::shared_ptr<StreamSource> source;
    SessionSettings settings;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state != State::Idle)
            return RVL_ERR_WRONG_STATE;
        m_source = MakeSource();
        if (!m_source) {
            m_state = State::Closed;
            return RVL_ERR_PROTOCOL_NOT_SUPPORTED;
        }
        m_state = State::Opening;
        source = m_source;
        settings = m_settings;
    }
    // Outside the session lock: a data thread holds the gate's lock during a callback and may take
    // the session lock from there (a host that destroys the session inside its callback). A close
    // meanwhile has closed the gate, so the callback set here never runs.
    m_gate->SetDataCallback(callback, user);
    const int32_t result = source->Open(settings);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Closed by the host meanwhile. A close during the open makes the source fail; a source
        // that opened anyway was closed after it had started, maybe from its first data
        // callback, so the open itself succeeded.
        if (m_state == State::Closed)
            return result;
        if (result == RVL_OK) {
            m_state = State::Open;
            return RVL_OK;
        }
        m_state = State::Closed;
    }
    m_gate->Close();
    source->Close();
    return result;
}

int32_t RvlSession::Close()
{
    std::shared_ptr<StreamSource> source;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_state == State::Closed)
            return RVL_OK;
        m_state = State::Closed;
        source = m_source;
    }
    m_gate->Close();
    if (source)
        source->Close();
    return RVL_OK;
}

std::shared_ptr<StreamSource> RvlSession::MakeSource() const
{
    switch (SchemeOf(m_url)) {
        case UrlScheme::Http:
            return std::make_shared<HttpStreamSource>(m_url, m_gate);
        case UrlScheme::Rtsp:
            return std::make_shared<RtspPluginSource>(m_id, m_url, m_gate,
                                                      GorvikPlugin::DefaultPath());
        case UrlScheme::Unsupported:
            break;
    }
    return nullptr;
}

}  // namespace ravlink
