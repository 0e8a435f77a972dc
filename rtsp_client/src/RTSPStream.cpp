/*
 * Opens, closes and rescales one RTSP session for the host. Open checks the callback, makes an
 * event loop, takes the credentials out of the URL and runs the client's open sequence, a second
 * time over the other transport if the first failed in setup. Failure at any of the steps after
 * the early checks goes through CloseSession, then the reason is told. The host's parameter block
 * is shared state: nClosed, uMode, fScale and the URL text are changed in it.
 */
#include "RTSPStream.h"

#include <cerrno>
#include <cstring>
#include <new>

#include "GorvikLog.h"
#include "SyncRTSPClient.h"
#include "rtspcore/EventLoop.h"
#include "rtspcore/LogMask.h"
#include "vrt.h"

namespace gorvik {

namespace {

const char kScheme[] = "rtsp://";
// sizeof counts the terminating zero, so this is 7, the offset of the first character after the
// scheme.
constexpr size_t kSchemeLength = sizeof(kScheme) - 1;

std::string Masked(const char* url)
{
    return rtspcore::MaskUrlCredentials(url != nullptr ? url : "");
}

}  // namespace

RTSPStream::RTSPStream(StreamParam* param) : INetStream(param) {}

RTSPStream::~RTSPStream()
{
    // A host that destroys an open stream must not leave a receive thread calling into it.
    if (m_client) {
        CloseSession();
    }
}

int32_t RTSPStream::ParseUserAndPassword(char* url, std::unique_ptr<std::string>& userName,
                                         std::unique_ptr<std::string>& password)
{
    if (VRT_Strncasecmp(url, kScheme, kSchemeLength) != 0) {
        GORVIK_LOG(5, "RTSPStream::ParseUserAndPassword", "Find no [rtsp://] in Url[%s]",
                   Masked(url).c_str());
        return 0;
    }
    char* const authority = url + kSchemeLength;
    char* colon = nullptr;
    char* at = nullptr;
    for (char* p = authority; *p != '\0' && *p != '/'; ++p) {
        if (*p == ':' && colon == nullptr) {
            colon = p;
        } else if (*p == '@') {
            at = p;
            break;
        }
    }
    // The outputs stay untouched here. That matters on a reopen: the URL was already cut by the
    // first Open, and the credentials kept in the members are used again.
    if (at == nullptr) {
        return 1;
    }
    char* const userEnd = colon != nullptr ? colon : at;
    std::unique_ptr<std::string> user(new (std::nothrow) std::string(authority, userEnd));
    std::unique_ptr<std::string> pass(new (std::nothrow) std::string(
        colon != nullptr ? std::string(colon + 1, at) : std::string()));
    if (!user || !pass) {
        return 0;
    }
    userName = std::move(user);
    password = std::move(pass);
    if (at[1] == '\0') {
        GORVIK_LOG(5, "RTSPStream::ParseUserAndPassword",
                   "No more string after skip [@] in Url[%s]", Masked(url).c_str());
        return 0;
    }
    VRT_Strncpy(authority, at + 1, std::strlen(at + 1) + 1);
    return 1;
}

// Folds the driver's mixed codes (negative errno, RTSP status, own codes) into the host's.
// OpenStream considers a transport switch on GORVIK_ERR_OTHER alone, so giving a code its own case
// here also takes it out of that retry.
int32_t RTSPStream::MapResult(int32_t driverResult)
{
    switch (driverResult) {
        case 0:
            return GORVIK_OK;
        case GORVIK_ERR_TIMEOUT:
            return GORVIK_ERR_TIMEOUT;
        case -ENOTCONN:
            return GORVIK_ERR_CONNECT;
        case 401:
            return GORVIK_ERR_NOT_AUTHORISED;
        default:
            return GORVIK_ERR_OTHER;
    }
}

// Each run replaces m_openFailure, so after a transport switch the host hears the reason of the
// second attempt.
int32_t RTSPStream::RunOpenSequence(const Authenticator* authenticator)
{
    const int32_t result = m_client->OpenRtspClient(authenticator);
    m_openFailure = m_client->FailureReason(result);
    return MapResult(result);
}

void RTSPStream::TellOpenFailure() const
{
    if (m_openFailure == nullptr || m_pParam->pfnMsg == nullptr || m_pParam->pMsgUser == nullptr) {
        return;
    }
    // The result codes are the host's contract and stay as they are; the reason comes beside them.
    std::string text(m_openFailure);
    m_pParam->pfnMsg(m_pParam->nId, GORVIK_MSG_OPEN_FAILED, text.data(),
                     static_cast<int32_t>(text.size()), m_pParam->pMsgUser);
}

// Requires a non-null szUrl, which Open has checked. On failure m_client stays set, and the caller
// has to run CloseSession.
int32_t RTSPStream::OpenStream(rtspcore::EventLoop& loop, const Authenticator* authenticator)
{
    m_client = SyncRTSPClient::createNew(loop, m_pParam);
    if (!m_client) {
        GORVIK_LOG(5, "RTSPStream::OpenStream", "Create RTSPClient failed,Url[%s]",
                   Masked(m_pParam->szUrl).c_str());
        return GORVIK_ERR_CREATE;
    }
    const uint32_t mode = m_pParam->uMode;
    int32_t r = RunOpenSequence(authenticator);
    // Switch between TCP and UDP only when the transport itself failed; a tunnel has no other.
    if (r == GORVIK_ERR_OTHER && m_pParam->nTunnelPort == 0 && m_client->SetupTransportFailed()) {
        m_client->ResetConnection();
        m_client->SetBaseURL(m_pParam->szUrl);
        // Flips the lowest bit and keeps the others: 0 becomes 1 and 1 becomes 0. After a
        // successful switch the new value stays in the host's block, so a later Open starts with
        // the transport that worked.
        const uint32_t switched = mode ^ 1u;
        GORVIK_LOG(2, "RTSPStream::OpenStream", "&&&&& uMode  %d\n", static_cast<int>(switched));
        m_pParam->uMode = switched;
        r = RunOpenSequence(authenticator);
        if (r != GORVIK_OK) {
            m_pParam->uMode = mode;  // neither transport works: keep the host's choice
        }
    }
    return r;
}

int32_t RTSPStream::Open()
{
    if (m_pParam->pfnData == nullptr || m_pParam->pDataUser == nullptr) {
        return GORVIK_ERR_BAD_PARAMETER;
    }
    // A stream already open, or marked so by nClosed, reports success without a second session.
    if (m_pParam->nClosed == 0 || m_client) {
        return GORVIK_OK;
    }
    int32_t result = GORVIK_OK;
    m_openFailure = nullptr;
    if (m_pParam->szUrl == nullptr) {
        result = GORVIK_ERR_CREATE;
    } else {
        m_loop.reset(new (std::nothrow) rtspcore::EventLoop());
        if (!m_loop || !m_loop->IsValid()) {
            GORVIK_LOG(5, "RTSPStream::Open", "BasicTaskScheduler::createNew failed[]");
            result = GORVIK_ERR_CREATE;
        } else if (ParseUserAndPassword(m_pParam->szUrl, m_userName, m_password) == 0) {
            GORVIK_LOG(5, "RTSPStream::Open", "URL is invalid,[%s]",
                       Masked(m_pParam->szUrl).c_str());
            result = GORVIK_ERR_BAD_PARAMETER;
        } else {
            Authenticator authenticator;
            const bool haveCredentials = m_userName != nullptr;
            if (haveCredentials) {
                authenticator.user = *m_userName;
                authenticator.password = m_password ? *m_password : std::string();
            }
            result = OpenStream(*m_loop, haveCredentials ? &authenticator : nullptr);
            if (result == GORVIK_OK) {
                GORVIK_LOG(2, "RTSPStream::Open", "Open a RTSPStream success URL[%s],Id[%d]",
                           Masked(m_pParam->szUrl).c_str(), m_pParam->nId);
                m_pParam->nClosed = 0;
                return GORVIK_OK;
            }
            GORVIK_LOG_TAG(5, "RVL", "RTSPStream::Open", "OpenStream failed,err[%d],id[%d],Url[%s]",
                           result, m_pParam->nId, Masked(m_pParam->szUrl).c_str());
        }
    }
    // Cleanup comes before the report, so the host's message callback finds the stream marked
    // closed. m_openFailure must therefore outlive the client.
    CloseSession();
    TellOpenFailure();
    return result;
}

int32_t RTSPStream::Close()
{
    return CloseSession();
}

// Also runs for a stream that never opened or is already closed; with no client it returns
// GORVIK_OK. A failing CloseRtspClient is logged and returned, but the client is still dropped and
// the stream marked closed.
int32_t RTSPStream::CloseSession()
{
    int32_t result = GORVIK_OK;
    if (m_client) {
        result = m_client->CloseRtspClient();
        if (result != GORVIK_OK) {
            GORVIK_LOG(5, "RTSPStream::Close", "CloseStream failed err[%d],Url[%s],", result,
                       Masked(m_pParam->szUrl).c_str());
        }
        m_client.reset();
    }
    // The client was created on this loop and holds on to it, so the loop goes after the client.
    m_loop.reset();
    m_pParam->nClosed = 1;
    return result;
}

int32_t RTSPStream::SetParam(void* value, int32_t kind)
{
    if (kind != 0) {
        return GORVIK_ERR_NOT_SUPPORTED;
    }
    if (value == nullptr) {
        return GORVIK_ERR_BAD_PARAMETER;
    }
    // Stored before the client check: a scale set while closed stays in the block even though the
    // call returns GORVIK_ERR_WRONG_STATE. The value must point to a float.
    m_pParam->fScale = *static_cast<float*>(value);
    if (!m_client) {
        return GORVIK_ERR_WRONG_STATE;
    }
    return m_client->ChangeScale();
}

}  // namespace gorvik
