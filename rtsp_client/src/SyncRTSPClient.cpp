/*
 * Opens an RTSP session by running OPTIONS, DESCRIBE, SETUP for each track and PLAY as blocking
 * steps, then leaves the event loop to a receive thread. RunStep drives the loop on the caller's
 * thread until a ContinueAfter handler or the timeout ends the step, so steps must not run once
 * the receive thread has started. SETUP joins a receiver, a source and a sink for a track, and the
 * sink's data reaches the host through DataHander. Tracks end by BYE or a lost connection, and the
 * host is told when the last one closes. CloseRtspClient must stop the thread before the object is
 * destroyed.
 */
#include "SyncRTSPClient.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>

#include <gst/rtsp/gstrtsprange.h>

#include "DoNothingRTPSource.h"
#include "GorvikLog.h"
#include "MRSink.h"
#include "media/rtp/RtcpSenderReport.h"
#include "rtspcore/LogMask.h"
#include "rtspcore/RtpReceiver.h"
#include "rtspcore/RtspMessage.h"
#include "rtspcore/TransportHeader.h"

namespace gorvik {

namespace {

// Microseconds, so 0.2 s.
constexpr unsigned kReorderingThresholdUs = 200000;
constexpr int kSourceReceiveBuffer = 51200;
constexpr int kAudioReceiveBuffer = 204800;
constexpr int kVideoReceiveBuffer = 1048576;
constexpr int kStatusNotFound = 404;
constexpr int kStatusUnsupportedTransport = 461;

}  // namespace

// Members are destroyed in reverse order: the sink goes before the source it plays from, and the
// source before the receiver. Each Subsession sits behind a unique_ptr, so references to it stay
// valid when the vector that holds it grows.
struct SyncRTSPClient::Subsession {
    rtspcore::SdpMedia media;
    std::unique_ptr<rtspcore::RtpReceiver> receiver;
    std::unique_ptr<DoNothingRTPSource> source;
    std::unique_ptr<MRSink> sink;
};

// An application name "Viewer" gives "Viewer (product)", with the product string in the brackets.
// A null or empty name gives the product string alone.
std::string SyncRTSPClient::UserAgent(const char* appName)
{
    std::string product = std::string("Brisko-Mirovo") + "1.0";
    if (appName == nullptr || *appName == '\0') {
        return product;
    }
    return std::string(appName) + " (" + product + ")";
}

// Returns an empty pointer when the object cannot be allocated. param must not be null; it is kept
// as a pointer, read throughout the session and written to, so it has to outlive the client.
std::unique_ptr<SyncRTSPClient> SyncRTSPClient::createNew(rtspcore::EventLoop& loop,
                                                          StreamParam* param)
{
    return std::unique_ptr<SyncRTSPClient>(new (std::nothrow) SyncRTSPClient(loop, param));
}

SyncRTSPClient::SyncRTSPClient(rtspcore::EventLoop& loop, StreamParam* param)
    : m_loop(loop),
      m_param(param),
      m_client(loop, param->szUrl, UserAgent(param->szAppName),
               static_cast<uint16_t>(param->nTunnelPort)),
      m_maskedUrl(rtspcore::MaskUrlCredentials(param->szUrl))
{
    m_client.SetSendLog([](const std::string& text) {
        GORVIK_LOG(2, "RTSPClient::sendRequest", "send  %s", text.c_str());
    });
    m_client.SetConnectionLostHandler([this] {
        // The server closed the connection: every source of the session has ended, unannounced.
        for (auto& sub : m_subsessions) {
            // A track without a sink is already closed. Skipping it keeps the end message from
            // being sent a second time, since SubsessionClose reports as soon as it finds no open
            // sink.
            if (sub->sink) {
                SubsessionClose(*sub, GORVIK_END_CONNECTION_CLOSED);
            }
        }
    });
}

SyncRTSPClient::~SyncRTSPClient()
{
    // Both tasks capture this, so they must be off the loop before the object goes. The receivers
    // in the subsessions were built with a reference to m_client, so they are dropped while it
    // still exists.
    m_loop.UnscheduleDelayedTask(m_keepAliveTask);
    m_loop.UnscheduleDelayedTask(m_timeoutTask);
    m_subsessions.clear();
}

const char* SyncRTSPClient::Url() const
{
    return m_maskedUrl.c_str();
}

// Negative results are negated errno values, so -ENOTCONN gives the system's text for ENOTCONN. A
// positive result other than the timeout code is shown as an RTSP status.
std::string SyncRTSPClient::ResultText(int result) const
{
    if (result < 0) {
        return std::generic_category().message(-result);
    }
    if (result == GORVIK_ERR_TIMEOUT) {
        return "request timed out";
    }
    return "RTSP status " + std::to_string(result);
}

void SyncRTSPClient::SetBaseURL(const char* url)
{
    m_client.SetBaseUrl(url != nullptr ? url : "");
    // Masked again from the new base URL, because Url() feeds the log lines and must not show
    // credentials.
    m_maskedUrl = rtspcore::MaskUrlCredentials(m_client.BaseUrl());
}

// Prepares for another attempt on a new connection. The keep-alive is cancelled so that it cannot
// fire into the next attempt, and m_currentSubsession is cleared because clearing the list leaves
// it pointing at a deleted object.
void SyncRTSPClient::ResetConnection()
{
    m_loop.UnscheduleDelayedTask(m_keepAliveTask);
    m_subsessions.clear();
    m_currentSubsession = nullptr;
    m_session.reset();
    m_client.Reset();
}

// ---- one synchronous step ----

rtspcore::RtspClientCore::ResponseHandler SyncRTSPClient::StepHandler(
    void (SyncRTSPClient::*handler)(int, const rtspcore::RtspMessage*))
{
    // Ties the handler to the step that sent the request. If step 3 times out and its answer comes
    // during step 4, the numbers differ and the answer is dropped. If it comes before step 4
    // begins, m_requestDone is still true and drops it as well.
    const uint64_t step = m_stepId;
    return [this, step, handler](int result, const rtspcore::RtspMessage* answer) {
        // An answer that arrives after its step timed out belongs to no step any more.
        if (step == m_stepId && !m_requestDone.load()) {
            (this->*handler)(result, answer);
        }
    };
}

// Sends one request and runs the loop until m_requestDone is set. The argument passed to send is
// null and the callers ignore it: they build their own handler with StepHandler, which has to
// happen after m_stepId was raised here. Returns 0, or the step's result, or else the attempt's
// own error.
int32_t SyncRTSPClient::RunStep(
    const char* name, const std::function<void(rtspcore::RtspClientCore::ResponseHandler)>& send)
{
    GORVIK_LOG(2, "SyncRTSPClient::RunStep", "%s", name);
    ++m_stepId;
    m_resultCode = 0;
    m_requestDone = false;
    // nTimeout is in milliseconds: 5000 becomes 5000000 microseconds. Zero or a negative value is
    // raised to 1 ms for the connect.
    m_client.SetConnectTimeoutUs(
        static_cast<int64_t>(m_param->nTimeout > 0 ? m_param->nTimeout : 1) * 1000);
    send(nullptr);
    m_timeoutTask = m_loop.ScheduleDelayedTask(static_cast<int64_t>(m_param->nTimeout) * 1000,
                                               [this] { OnRequestTimeout(); });
    m_loop.Run(m_requestDone);
    // Needed even after EndStep: if the answer was handled inside send, EndStep ran before this
    // task was scheduled, and the task would otherwise fire during a later step.
    m_loop.UnscheduleDelayedTask(m_timeoutTask);
    // m_ownError is not cleared between steps. Once a timeout or an unusable SDP has set it, later
    // steps of the same attempt fail too, until OpenRtspClient sets it back to 0.
    if (m_resultCode == 0 && m_ownError == 0) {
        return 0;
    }
    return m_resultCode != 0 ? m_resultCode : m_ownError;
}

void SyncRTSPClient::OnRequestTimeout()
{
    // The task has fired, so its id must not be used to unschedule anything any more.
    m_timeoutTask = 0;
    m_resultCode = GORVIK_ERR_TIMEOUT;
    m_ownError = GORVIK_ERR_TIMEOUT;
    m_requestDone = true;
}

// Each ContinueAfter handler has to get here on every path; a path that misses it leaves RunStep
// waiting for the timeout.
void SyncRTSPClient::EndStep()
{
    m_loop.UnscheduleDelayedTask(m_timeoutTask);
    m_requestDone = true;
}

// ---- OPTIONS ----

int32_t SyncRTSPClient::DoOptions(const Authenticator* authenticator)
{
    // Without an authenticator, the credentials m_client already has stay as they are.
    if (authenticator != nullptr) {
        m_client.SetCredentials(authenticator->user, authenticator->password);
    }
    const int32_t r = RunStep("sendOptionsCommand!\n", [this](auto) {
        m_client.SendOptions(StepHandler(&SyncRTSPClient::ContinueAfterOPTIONS));
    });
    if (r == 0) {
        GORVIK_LOG(2, "SyncRTSPClient::DoOptions", "OPTIONS response success,id[%d],url[%s]",
                   m_param->nId, Url());
    } else {
        GORVIK_LOG(5, "SyncRTSPClient::DoOptions",
                   "OPTIONS response failed,err[%s-%d],id[%d],url[%s]", ResultText(r).c_str(), r,
                   m_param->nId, Url());
    }
    return r;
}

void SyncRTSPClient::ContinueAfterOPTIONS(int result, const rtspcore::RtspMessage* answer)
{
    m_resultCode = result;
    if (result == 0 && answer != nullptr) {
        // Allow is only a fallback for a server that sends no Public header. The keep-alive is
        // enabled only if the list names GET_PARAMETER, as that is the request it sends.
        std::string methods = answer->Header("Public");
        if (methods.empty()) {
            methods = answer->Header("Allow");
        }
        if (VRT_Strstr(methods.c_str(), "GET_PARAMETER") != nullptr) {
            m_keepAliveSupported = 1;
        }
    }
    EndStep();
}

// ---- DESCRIBE ----

int32_t SyncRTSPClient::DoDescribe()
{
    const int32_t r = RunStep("sendDescribeCommand!\n", [this](auto) {
        m_client.SendDescribe(StepHandler(&SyncRTSPClient::ContinueAfterDESCRIBE));
    });
    if (r == 0) {
        GORVIK_LOG(2, "SyncRTSPClient::DoDescribe", "DESCRIBE response success,id[%d],Url[%s]",
                   m_param->nId, Url());
    } else {
        GORVIK_LOG(5, "SyncRTSPClient::DoDescribe",
                   "DESCRIBE response failed,err[%s-%d], id[%d],url[%s]", ResultText(r).c_str(), r,
                   m_param->nId, Url());
    }
    return r;
}

void SyncRTSPClient::ContinueAfterDESCRIBE(int result, const rtspcore::RtspMessage* answer)
{
    m_resultCode = result;
    // An answer without a body ends the step with its result unchanged and creates no session. If
    // there was none before, DoSetup then returns GORVIK_ERR_WRONG_STATE.
    if (result != 0 || answer == nullptr || answer->Body().empty()) {
        EndStep();
        return;
    }
    const std::string& sdp = answer->Body();
    GORVIK_LOG(2, "SyncRTSPClient::ContinueAfterDESCRIBE", "Url[%s]\nGot SDP: %s", Url(),
               rtspcore::MaskSdpKeys(sdp).c_str());
    // RFC 2326 C.1.1: relative controls resolve against Content-Base, then Content-Location.
    std::string base = answer->Header("Content-Base");
    if (base.empty()) {
        base = answer->Header("Content-Location");
    }
    if (base.empty()) {
        base = m_client.BaseUrl();
    }
    // Parsed into a separate object first, so m_session and m_subsessions are replaced only by a
    // description that is readable and has at least one track.
    auto session = std::make_unique<rtspcore::SdpSession>();
    if (!session->Parse(sdp, base)) {
        GORVIK_LOG(2, "SyncRTSPClient::ContinueAfterDESCRIBE",
                   "Create MediaSession failed,err[%s],id[%d],Url[%s],", "unreadable SDP",
                   m_param->nId, Url());
        // The request itself succeeded, so m_resultCode is 0 here; m_ownError is what makes
        // RunStep report the failure.
        m_ownError = GORVIK_ERR_CREATE;
        EndStep();
        return;
    }
    if (session->Media().empty()) {
        GORVIK_LOG(2, "SyncRTSPClient::ContinueAfterDESCRIBE",
                   "MediaSession has no Subsession,id[%d],Url[%s]", m_param->nId, Url());
        m_ownError = GORVIK_ERR_CREATE;
        EndStep();
        return;
    }
    m_subsessions.clear();
    for (const auto& media : session->Media()) {
        auto sub = std::make_unique<Subsession>();
        sub->media = media;
        m_subsessions.push_back(std::move(sub));
    }
    m_session = std::move(session);
    if (m_param->pfnData != nullptr && m_param->pDataUser != nullptr) {
        std::string text = sdp;  // the callback gets a NUL-terminated copy it may not keep
        m_param->pfnData(m_param->nId, RVL_DATA_SDP, text.data(), static_cast<int32_t>(text.size()),
                         m_param->pDataUser);
    }
    EndStep();
}

// ---- SETUP ----

int32_t SyncRTSPClient::DoSetup(uint32_t mode)
{
    if (!m_session) {
        GORVIK_LOG_TAG(5, "RVL", "SyncRTSPClient::DoSetup",
                       "SubSession iter is null,id[%d],Url[%s]", m_param->nId, Url());
        return GORVIK_ERR_WRONG_STATE;
    }
    // Modes 0 and 2 interleave RTP on the RTSP connection; every other mode asks for UDP.
    const bool interleaved = mode == TRANSMIT_TCP || mode == TRANSMIT_HTTP;
    int32_t stepResult = 0;
    int bufferSize = 0;
    for (size_t i = 0; i < m_subsessions.size(); ++i) {
        const int32_t r =
            SetupSubsession(*m_subsessions[i], interleaved, static_cast<int>(i), bufferSize);
        if (r == GORVIK_ERR_TIMEOUT) {
            return r;
        }
        if (r != 0) {
            stepResult = r;
        }
    }
    m_currentSubsession = nullptr;
    return stepResult;
}

// Prepares the receiving side before the request, because the Transport header has to name the
// ports or channels the receiver got. bufferSize is shared by the calls of one DoSetup: a text
// track takes over the size of the audio or video track before it, and with none before it stays
// 0.
int32_t SyncRTSPClient::SetupSubsession(Subsession& sub, bool interleaved, int index,
                                        int& bufferSize)
{
    const auto& media = sub.media;
    m_currentSubsession = &sub;
    sub.receiver = std::make_unique<rtspcore::RtpReceiver>(m_loop, m_client, media.clockRate);
    // Track 0 passes 0, track 1 passes 2, which leaves two numbers for each track.
    if (!sub.receiver->Prepare(interleaved, index * 2)) {
        GORVIK_LOG(5, "SyncRTSPClient::DoSetup",
                   "Failed to initiate SubSession[%s-%s],err[%s],id[%d],Url[%s]",
                   media.medium.c_str(), media.codec.c_str(),
                   std::generic_category().message(errno).c_str(), m_param->nId, Url());
        sub.receiver.reset();
        // Returning 0 lets the other tracks go on. The flag records that the failure lay with the
        // transport.
        m_setupTransportFailed = true;
        return 0;
    }
    sub.receiver->GrowReceiveBuffer(kSourceReceiveBuffer);
    const int port = sub.receiver->ClientPort();
    GORVIK_LOG(2, "SyncRTSPClient::DoSetup",
               "Initiate SubSession[%s-%s],ports[%d-%d],id[%d],Url[%s]", media.medium.c_str(),
               media.codec.c_str(), port, port + 1, m_param->nId, Url());
    if (media.medium == "audio") {
        bufferSize = kAudioReceiveBuffer;
    } else if (media.medium == "video") {
        bufferSize = kVideoReceiveBuffer;
    } else if (media.medium != "text") {
        return 0;  // nothing we hand on: no SETUP
    }
    if (bufferSize > 0) {
        sub.receiver->GrowReceiveBuffer(bufferSize);
    }
    sub.source = std::make_unique<DoNothingRTPSource>(m_loop, media.payloadType);
    sub.source->setPacketReorderingThresholdTime(kReorderingThresholdUs);
    // Capturing references is fine here: RunStep calls the lambda before it returns, while sub and
    // media still exist.
    const int32_t r = RunStep("sendSetupCommand!\n", [this, &sub, &media](auto) {
        m_client.SendSetup(media.controlUrl, sub.receiver->TransportRequest(),
                           StepHandler(&SyncRTSPClient::ContinueAfterSETUP));
    });
    if (r == 0) {
        GORVIK_LOG(2, "SyncRTSPClient::DoSetup", "Success setup SubSession[%s-%s],id[%d],Url[%s]",
                   media.medium.c_str(), media.codec.c_str(), m_param->nId, Url());
    } else {
        GORVIK_LOG(5, "SyncRTSPClient::DoSetup",
                   "Failed setup SubSession[%s-%s],err[%s-%d],id[%d],url[%s]", media.medium.c_str(),
                   media.codec.c_str(), ResultText(r).c_str(), r, m_param->nId, Url());
        // 461 means Unsupported Transport, so it is recorded apart from other refusals, for which
        // another transport would change nothing.
        if (r == kStatusUnsupportedTransport) {
            m_setupTransportFailed = true;
        }
    }
    return r;
}

void SyncRTSPClient::ContinueAfterSETUP(int result, const rtspcore::RtspMessage* answer)
{
    m_resultCode = result;
    // m_currentSubsession was set by SetupSubsession before the request. StepHandler has already
    // dropped answers of earlier steps, so this answer belongs to that track.
    if (result == 0 && answer != nullptr && m_currentSubsession != nullptr) {
        StartSink(*m_currentSubsession, *answer);
    }
    EndStep();
}

// Connects the track once the server has accepted SETUP. Where the granted transport cannot be
// used, it overwrites the 0 in m_resultCode, so the step fails although the RTSP status was a
// success.
void SyncRTSPClient::StartSink(Subsession& sub, const rtspcore::RtspMessage& answer)
{
    const auto& media = sub.media;
    rtspcore::TransportAnswer transport;
    const bool interleaved = sub.receiver->IsInterleaved();
    // ParseAnswer has to come first, as it fills transport. A server that answers an interleaved
    // request with UDP, or the reverse, is refused, since the receiver was prepared for one kind
    // only.
    if (!rtspcore::TransportHeader::ParseAnswer(answer.Header("Transport"), transport) ||
        transport.interleaved != interleaved) {
        // The server granted no transport we asked for: the switch to the other one may help.
        m_resultCode = -EPROTO;
        m_setupTransportFailed = true;
        return;
    }
    sub.sink = MRSink::createNew(media.medium, m_client.BaseUrl());
    if (!sub.sink) {
        GORVIK_LOG(5, "SyncRTSPClient::ContinueAfterSETUP",
                   "Failed to create a sink for[%s-%s],err[%s],id[%d],Url[%s]",
                   media.medium.c_str(), media.codec.c_str(), "out of memory", m_param->nId, Url());
        return;
    }
    GORVIK_LOG(2, "SyncRTSPClient::ContinueAfterSETUP", "Create a sink for[%s-%s],id[%d],Url[%s]",
               media.medium.c_str(), media.codec.c_str(), m_param->nId, Url());
    Subsession* subPtr = &sub;
    // The sink is attached before the receiver starts, so the source already has its reader when
    // the first packet comes in.
    sub.sink->startPlaying(*sub.source);
    DoNothingRTPSource* source = sub.source.get();
    // The host lines the tracks up by the sender's wall clock, as players do.
    sub.receiver->SetSenderReportHandler([this](const rtspcore::RtcpReceiver::SenderClock& clock) {
        const StreamParam* param = m_param;
        if (param->pfnData == nullptr)
            return;
        std::vector<uint8_t> packet =
            media::WriteSenderReport({clock.ssrc, clock.ntp, clock.rtpTime});
        param->pfnData(param->nId, RVL_DATA_SENDER_REPORT, packet.data(),
                       static_cast<int32_t>(packet.size()), param->pDataUser);
    });
    // The callbacks keep plain pointers to the source and the Subsession. CloseSink stops the
    // receiver but leaves both objects in place, so the pointers hold until the Subsession itself
    // is destroyed.
    if (!sub.receiver->Start(
            transport, [source](const uint8_t* data, size_t size) { source->OnPacket(data, size); },
            [this, subPtr] { RtcpByeHandler(*subPtr); })) {
        // Without a sink the track no longer counts as open in SubsessionClose and
        // CloseRtspClient.
        sub.sink.reset();
        m_resultCode = -EPROTO;
        m_setupTransportFailed = true;
        return;
    }
    sub.sink->SetDataCallback(&SyncRTSPClient::DataHander, this);
}

// ---- PLAY ----

int32_t SyncRTSPClient::DoPlay()
{
    if (!m_session) {
        return GORVIK_ERR_WRONG_STATE;
    }
    const int32_t r = RunStep("sendPlayCommand!\n", [this](auto) {
        m_client.SendPlay(m_session->SessionUrl(), m_param->dStart, m_param->dEnd, m_param->fScale,
                          StepHandler(&SyncRTSPClient::ContinueAfterPLAY));
    });
    if (r == 0) {
        GORVIK_LOG(2, "SyncRTSPClient::DoPlay", "PLAY response success,id[%d],Url[%s]",
                   m_param->nId, Url());
    } else {
        GORVIK_LOG(5, "SyncRTSPClient::DoPlay", "PLAY response failed,id[%d],err[%s-%d],Url[%s]",
                   m_param->nId, ResultText(r).c_str(), r, Url());
    }
    return r;
}

void SyncRTSPClient::ContinueAfterPLAY(int result, const rtspcore::RtspMessage* answer)
{
    m_resultCode = result;
    if (result == 0 && answer != nullptr) {
        GORVIK_LOG(2, "SyncRTSPClient::ContinueAfterPLAY", "Start playing session,id[%d], Url[%s]",
                   m_param->nId, Url());
        GstRTSPTimeRange* range = nullptr;
        const std::string rangeText = answer->Header("Range");
        if (!rangeText.empty() && gst_rtsp_range_parse(rangeText.c_str(), &range) == GST_RTSP_OK) {
            // "npt=0-30.5" sets dStart to 0 and dEnd to 30.5 and marks the range finite. "npt=0-"
            // has no end in seconds, so dEnd becomes 0 and the range is open. With "npt=now-"
            // dStart keeps the requested value.
            if (range->min.type == GST_RTSP_TIME_SECONDS) {
                m_param->dStart = range->min.seconds;
            }
            m_param->dEnd = range->max.type == GST_RTSP_TIME_SECONDS ? range->max.seconds : 0.0;
            m_finiteRange = range->max.type == GST_RTSP_TIME_SECONDS;
            // The range is allocated by a successful parse only, so it is freed inside this
            // branch.
            gst_rtsp_range_free(range);
        }
        const std::string scale = answer->Header("Scale");
        if (!scale.empty()) {
            m_param->fScale = std::strtof(scale.c_str(), nullptr);
        }
    }
    EndStep();
}

// ---- the whole open sequence ----

int32_t SyncRTSPClient::OpenRtspClient(const Authenticator* authenticator)
{
    // Every attempt starts clean, so that a transport switch is judged on its own.
    m_ownError = 0;
    m_setupTransportFailed = false;
    m_finiteRange = false;
    int32_t r = DoOptions(authenticator);
    if (r != 0) {
        GORVIK_LOG(5, "SyncRTSPClient::OpenRtspClient", "DoOptions failed,iRet[%d]", r);
        return r;
    }
    if ((r = DoDescribe()) != 0) {
        GORVIK_LOG(5, "SyncRTSPClient::OpenRtspClient", "DoDescribe failed,iRet[%d]", r);
        return r;
    }
    if ((r = DoSetup(m_param->uMode)) != 0) {
        GORVIK_LOG(5, "SyncRTSPClient::OpenRtspClient", "DoSetup failed,iRet[%d]", r);
        return r;
    }
    if ((r = DoPlay()) != 0) {
        GORVIK_LOG(5, "SyncRTSPClient::OpenRtspClient", "DoPlay failed,iRet[%d]", r);
        return r;
    }
    // Two seconds are kept in hand: a timeout of 60, also assumed when the client reports 0, gives
    // 58. The interval never falls below 4, so a timeout of 5 gives 4 rather than 3.
    const int timeout = m_client.SessionTimeout() == 0 ? 60 : m_client.SessionTimeout();
    m_keepAliveInterval = timeout - 2 < 4 ? 4 : static_cast<uint32_t>(timeout - 2);
    // Must be false before the thread is created, because ReceiveThread runs the loop on this
    // flag.
    m_stop = false;
    if (m_keepAliveSupported != 0) {
        // Scheduled while no other thread uses the loop. With a delay of 0, the first keep-alive
        // goes out when the receive thread begins to run it.
        ScheduleKeepAlive(0);
    }
    m_receiveThread = VRT_Thread_Create(&SyncRTSPClient::ReceiveThread, this, 0, 0, 0, 0);
    if (m_receiveThread == 0) {
        m_stop = true;
        GORVIK_LOG(5, "SyncRTSPClient::OpenRtspClient",
                   "VRT_Thread_Create receive data thread failed,id[%d], url[%s]", m_param->nId,
                   Url());
        return GORVIK_ERR_CREATE;
    }
    GORVIK_LOG(2, "SyncRTSPClient::OpenRtspClient", "Open a RTSPClient success id[%d], url[%s]",
               m_param->nId, Url());
    return 0;
}

// Gives a fixed reason text for a 404, a refused connection and an unknown host. For anything else
// it returns null, so a caller must be ready for that.
const char* SyncRTSPClient::FailureReason(int32_t result) const
{
    if (result == kStatusNotFound) {
        return GORVIK_OPEN_NOT_FOUND;
    }
    // LastConnectFailure is consulted only for -ENOTCONN, so an old connect failure is not
    // reported for an unrelated error.
    if (result != -ENOTCONN) {
        return nullptr;
    }
    switch (m_client.LastConnectFailure()) {
        case rtspcore::ConnectFailure::Refused:
            return GORVIK_OPEN_REFUSED;
        case rtspcore::ConnectFailure::UnknownHost:
            return GORVIK_OPEN_UNKNOWN_HOST;
        default:
            return nullptr;
    }
}

// ---- the running session ----

int32_t SyncRTSPClient::ReceiveThread(void* arg)
{
    auto* self = static_cast<SyncRTSPClient*>(arg);
    self->m_loop.Run(self->m_stop);
    return 0;
}

void SyncRTSPClient::ScheduleKeepAlive(int64_t delayUs)
{
    m_keepAliveTask = m_loop.ScheduleDelayedTask(delayUs, [this] {
        // Cleared before sending, because SendKeepAlive schedules the next task and stores its id
        // here. Clearing it afterwards would lose that id, and the task could no longer be
        // cancelled.
        m_keepAliveTask = 0;
        SendKeepAlive();
    });
}

void SyncRTSPClient::SendKeepAlive()
{
    if (m_keepAliveSupported == 0 || !m_session) {
        return;
    }
    // The timer runs whatever the answers do: one lost answer must not let the session expire.
    m_client.SendGetParameter(m_session->SessionUrl(), [](int, const rtspcore::RtspMessage*) {});
    ScheduleKeepAlive(static_cast<int64_t>(m_keepAliveInterval) * 1000000);
}

// Runs on the thread that drives the loop, so the host's callback holds up all reception while it
// works.
void SyncRTSPClient::DataHander(int32_t type, uint8_t* data, int32_t length, void* user)
{
    auto* self = static_cast<SyncRTSPClient*>(user);
    if (self == nullptr || data == nullptr) {
        return;
    }
    StreamParam* param = self->m_param;
    // The loop's wake-up time: one clock read serves every packet read at that wake-up.
    const int64_t nowUs = self->m_loop.PassWallTimeUs();
    // Splits the time into seconds and microseconds: 5250000 becomes 5 and 250000. It is recorded
    // even when no data callback is set.
    param->tvLastData[0] = static_cast<int32_t>(nowUs / 1000000);
    param->tvLastData[1] = static_cast<int32_t>(nowUs % 1000000);
    if (param->pfnData == nullptr) {
        GORVIK_LOG(3, "SyncRTSPClient::DataHander",
                   "Find no cbf,data discard id[%d],type[%d],len[%d]", param->nId, type, length);
        return;
    }
    param->pfnData(param->nId, type, data, length, param->pDataUser);
}

// The receiver is stopped but not destroyed, because RtcpByeHandler gets here from inside one of
// its callbacks.
void SyncRTSPClient::CloseSink(Subsession& sub)
{
    sub.sink.reset();
    if (sub.receiver) {
        sub.receiver->Stop();  // also drops the BYE handler
    }
}

void SyncRTSPClient::SubsessionClose(Subsession& sub, const char* reason)
{
    // The track's own sink has to go first, or the search below would find it and the end would
    // never be reported.
    CloseSink(sub);
    // With audio and video open, a BYE on audio returns here because video still has a sink. The
    // BYE on video finds none and sends the message, so the host gets the reason of the track that
    // closed last.
    for (const auto& other : m_subsessions) {
        if (other->sink) {
            GORVIK_LOG(2, "SyncRTSPClient::SubsessionClose",
                       "Wait for Sink,id[%d],url[%s],sub[%s-%s]", m_param->nId, Url(),
                       other->media.medium.c_str(), other->media.codec.c_str());
            return;
        }
    }
    if (m_param->pfnMsg != nullptr && m_param->pMsgUser != nullptr) {
        // The host may not keep the text: it gets a copy that lives for the call.
        std::string text(reason);
        m_param->pfnMsg(m_param->nId, RVL_MSG_STREAM_END, text.data(),
                        static_cast<int32_t>(text.size()), m_param->pMsgUser);
    }
}

void SyncRTSPClient::RtcpByeHandler(Subsession& sub)
{
    GORVIK_LOG(2, "SyncRTSPClient::RtcpByeHandler",
               "Receive RTCP BYE on Subsession[%s-%s],id[%d],Url[%s]", sub.media.medium.c_str(),
               sub.media.codec.c_str(), m_param->nId, Url());
    // RFC 2326 has no message of its own for the end of the played range: a server ends a range
    // with a BYE, as it ends a live stream it stops.
    SubsessionClose(sub, m_finiteRange ? GORVIK_END_RANGE : GORVIK_END_BYE);
}

// Returns 0 once the request is handed over. The server's answer is ignored, so a refused change
// is not reported.
int32_t SyncRTSPClient::ChangeScale()
{
    if (!m_session) {
        return GORVIK_ERR_WRONG_STATE;
    }
    // Copied now, so the request carries the values of this call even if the StreamParam changes
    // before the loop gets to it.
    const std::string url = m_session->SessionUrl();
    const double start = m_param->dStart;
    const double end = m_param->dEnd;
    const float scale = m_param->fScale;
    // The session's objects belong to the receive thread: the request is handed to its loop.
    m_loop.Trigger([this, url, start, end, scale] {
        m_client.SendPlay(url, start, end, scale, [](int, const rtspcore::RtspMessage*) {});
    });
    return 0;
}

// Must not be called from a data or message callback of the running session: those run on the
// receive thread, which would then wait for itself. A second call finds no thread and no sinks and
// sends no TEARDOWN.
int32_t SyncRTSPClient::CloseRtspClient()
{
    // The flag is set before the wake-up, so the loop sees it when it wakes. Setting m_requestDone
    // ends a step that is still waiting in RunStep.
    m_stop = true;
    m_loop.Wake();
    m_requestDone = true;
    if (m_receiveThread != 0) {
        // After this wait no loop callback runs beside this thread, so the tracks and the client
        // can be used here directly.
        VRT_Thread_Wait(m_receiveThread);
        m_receiveThread = 0;
    }
    bool closedSink = false;
    for (auto& sub : m_subsessions) {
        GORVIK_LOG(2, "SyncRTSPClient::CloseRtspClient",
                   "Closing Sink,Subsession[%s-%s],id[%d],Url[%s]", sub->media.medium.c_str(),
                   sub->media.codec.c_str(), m_param->nId, Url());
        if (sub->sink) {
            // CloseSink is used rather than SubsessionClose, so the host gets no end message for a
            // close it asked for.
            CloseSink(*sub);
            closedSink = true;
        }
    }
    // If every track has already ended by BYE or a lost connection, no sink is left to close and
    // no TEARDOWN is sent.
    if (closedSink && m_session) {
        m_client.SendTeardown(m_session->SessionUrl());
    }
    GORVIK_LOG(2, "SyncRTSPClient::CloseRtspClient", "Closing RTSPClient,id[%d],Url[%s]",
               m_param->nId, Url());
    return 0;
}

}  // namespace gorvik
