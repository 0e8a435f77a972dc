// The publish session of an RTSP server: the host describes the stream once (RtspMediaDesc) and
// pushes ready RTP packets, which the fan-out sends to the client tracks that the RTSP methods
// set up. The methods run on the server's work threads under the slot's session lock; packets
// come on the host's thread under the slot lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "proto/RtpFanout.h"
#include "proto/RtspExchange.h"
#include "publish/IPublishSession.h"

namespace pelliton {

class RtspSession : public IPublishSession {
public:
    explicit RtspSession(RtpFanout::PostFn post);

    PelError Init(const PelPublishInfo* info) override;
    int SetIndex(int32_t index) override;
    int GetName(const char** name) override;
    PelError Start() override { return PEL_OK; }
    // Media gathered for interleaved clients leaves now.
    PelError Stop() override;
    PelError InputData(int32_t dataType, const uint8_t* data, int32_t length) override;
    PelError SetParam(int32_t type, const void* body, int32_t size) override;
    PelError SetMsgCallBack(RvhPublishMsgCallback callback, void* user) override;

    // Answers OPTIONS (its Public line already set), DESCRIBE, SETUP, PLAY, PAUSE or TEARDOWN
    // into the exchange, and tells the host's callback the method and the reply.
    void HandleRequest(RtspExchange& exchange);
    // The connection has closed or timed out: its client tracks go.
    void DropConnection(RVH_SessionId connection) { m_fanout.RemoveConnection(connection); }

private:
    void OnDescribe(RtspExchange& exchange);
    void OnSetup(RtspExchange& exchange);
    // PLAY, PAUSE and TEARDOWN: the tracks of the request's "Session" on this connection.
    void OnSessionState(RtspExchange& exchange, int state);
    void Report(const char* method, const RtspExchange& exchange);

    std::string m_name;
    int32_t m_index = -1;
    uint64_t m_sessionNumber;
    bool m_described = false;
    RtspMediaDesc m_desc{};
    std::vector<uint8_t> m_sps;
    std::vector<uint8_t> m_pps;
    RvhPublishMsgCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    RtpFanout m_fanout;
};

}  // namespace pelliton
