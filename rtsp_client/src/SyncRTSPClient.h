// Drives one RTSP session for one RTSPStream: the open sequence OPTIONS, DESCRIBE, SETUP, PLAY as
// synchronous steps on the caller's thread, then a receive thread that runs the session's loop,
// delivers packets, keeps the session alive and reacts to BYE and to a closed connection, telling
// the host which of them ended the session. Owned by RTSPStream; Close and ChangeScale are the only
// calls from the host's thread while the receive thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RvlStream.h"
#include "rtspcore/EventLoop.h"
#include "rtspcore/RtspClientCore.h"
#include "rtspcore/SdpSession.h"
#include "vrt.h"

namespace rtspcore {
class RtpReceiver;
class RtspMessage;
}  // namespace rtspcore

namespace gorvik {

class DoNothingRTPSource;
class MRSink;

// The credentials an RTSPStream cut out of its URL; answers the server's challenges.
struct Authenticator {
    std::string user;
    std::string password;
};

class SyncRTSPClient {
public:
    static std::unique_ptr<SyncRTSPClient> createNew(rtspcore::EventLoop& loop, StreamParam* param);
    ~SyncRTSPClient();
    SyncRTSPClient(const SyncRTSPClient&) = delete;
    SyncRTSPClient& operator=(const SyncRTSPClient&) = delete;

    // 0, or the failing step's raw result (an RTSP status, a negated errno, or a GorvikError).
    int32_t OpenRtspClient(const Authenticator* authenticator);
    // True when the last OpenRtspClient failed because the transport of a SETUP was refused or
    // could not be made (the case a switch between TCP and UDP can mend).
    bool SetupTransportFailed() const { return m_setupTransportFailed; }
    // What a failed OpenRtspClient's raw result leaves out, as one of the GORVIK_OPEN_* texts: a
    // refused connection, a host name that did not resolve, RTSP 404; null for any other failure.
    const char* FailureReason(int32_t result) const;
    // Drops the connection, session id, challenge and the media of a failed attempt.
    void ResetConnection();
    void SetBaseURL(const char* url);
    // Stops the receive thread, closes the sinks, sends TEARDOWN; always 0.
    int32_t CloseRtspClient();
    // A new PLAY with the block's range and scale, handed to the receive thread.
    int32_t ChangeScale();

    static std::string UserAgent(const char* appName);

private:
    struct Subsession;

    SyncRTSPClient(rtspcore::EventLoop& loop, StreamParam* param);
    int32_t RunStep(const char* name,
                    const std::function<void(rtspcore::RtspClientCore::ResponseHandler)>& send);
    rtspcore::RtspClientCore::ResponseHandler StepHandler(
        void (SyncRTSPClient::*handler)(int, const rtspcore::RtspMessage*));
    int32_t DoOptions(const Authenticator* authenticator);
    int32_t DoDescribe();
    int32_t DoSetup(uint32_t mode);
    int32_t SetupSubsession(Subsession& sub, bool interleaved, int index, int& bufferSize);
    int32_t DoPlay();
    void ContinueAfterOPTIONS(int result, const rtspcore::RtspMessage* answer);
    void ContinueAfterDESCRIBE(int result, const rtspcore::RtspMessage* answer);
    void ContinueAfterSETUP(int result, const rtspcore::RtspMessage* answer);
    void ContinueAfterPLAY(int result, const rtspcore::RtspMessage* answer);
    void EndStep();
    void OnRequestTimeout();
    void StartSink(Subsession& sub, const rtspcore::RtspMessage& answer);
    // Ends one subsession's sink; when it was the last, tells the host why the session ended.
    void SubsessionClose(Subsession& sub, const char* reason);
    void RtcpByeHandler(Subsession& sub);
    void CloseSink(Subsession& sub);
    static void DataHander(int32_t type, uint8_t* data, int32_t length, void* user);
    void SendKeepAlive();
    void ScheduleKeepAlive(int64_t delayUs);
    static int32_t ReceiveThread(void* arg);
    std::string ResultText(int result) const;
    const char* Url() const;

    rtspcore::EventLoop& m_loop;
    StreamParam* m_param;
    rtspcore::RtspClientCore m_client;
    std::string m_maskedUrl;
    std::atomic<bool> m_requestDone{true};
    std::atomic<bool> m_stop{true};
    std::unique_ptr<rtspcore::SdpSession> m_session;
    std::vector<std::unique_ptr<Subsession>> m_subsessions;
    Subsession* m_currentSubsession = nullptr;
    rtspcore::EventLoop::TaskToken m_timeoutTask = 0;
    rtspcore::EventLoop::TaskToken m_keepAliveTask = 0;
    uint64_t m_stepId = 0;
    int32_t m_resultCode = 0;
    int32_t m_ownError = 0;
    bool m_setupTransportFailed = false;
    bool m_finiteRange = false;  // the PLAY answer's range has an end: a BYE then ends that range
    int32_t m_keepAliveSupported = 0;
    VRT_HANDLE m_receiveThread = 0;
    uint32_t m_keepAliveInterval = 60;
};

}  // namespace gorvik
