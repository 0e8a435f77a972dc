// The asynchronous RTSP client of one session: sends requests over GStreamer's connection (plain or
// HTTP-tunnelled), reads answers and interleaved packets on the session's event loop, answers
// authentication challenges and keeps the session id. Used only on the loop's thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gst/rtsp/gstrtspconnection.h>

#include "rtspcore/RtspAuth.h"
#include "rtspcore/RtspFramer.h"
#include "rtspcore/TcpConnect.h"

namespace rtspcore {

class EventLoop;
class RtspMessage;

class RtspClientCore {
public:
    // result: 0 for status 200, the status code for any other answer, a negated errno for a
    // network failure (-ENOTCONN when no connection could be made). answer is null on failure.
    using ResponseHandler = std::function<void(int result, const RtspMessage* answer)>;
    using PacketHandler = std::function<void(const uint8_t* data, size_t size)>;

    RtspClientCore(EventLoop& loop, std::string url, std::string userAgent, uint16_t tunnelPort);
    ~RtspClientCore();
    RtspClientCore(const RtspClientCore&) = delete;
    RtspClientCore& operator=(const RtspClientCore&) = delete;

    void SetCredentials(std::string user, std::string password);
    void SetConnectTimeoutUs(int64_t timeoutUs) { m_connectTimeoutUs = timeoutUs; }
    // Receives the text of every request sent, without credentials.
    void SetSendLog(std::function<void(const std::string&)> log) { m_sendLog = std::move(log); }
    // Runs when the server closes the connection or it fails.
    void SetConnectionLostHandler(std::function<void()> handler) { m_onLost = std::move(handler); }

    const std::string& BaseUrl() const { return m_baseUrl; }
    void SetBaseUrl(std::string url) { m_baseUrl = std::move(url); }
    // Closes the connection and drops the session id, the challenge and every pending request.
    void Reset();

    void SendOptions(ResponseHandler handler);
    void SendDescribe(ResponseHandler handler);
    void SendSetup(const std::string& url, const std::string& transport, ResponseHandler handler);
    // start < 0: no Range; end <= start: open end.
    void SendPlay(const std::string& url, double start, double end, float scale,
                  ResponseHandler handler);
    void SendGetParameter(const std::string& url, ResponseHandler handler);
    // Sent without waiting for or reading an answer.
    void SendTeardown(const std::string& url);

    // The "timeout" of the last SETUP answer's Session header, 0 when absent.
    int SessionTimeout() const { return m_sessionTimeout; }
    // The address of the connected server, empty before a connection.
    const std::string& ServerAddress() const { return m_serverAddress; }
    // Why the last connection could not be made (a request then failed with -ENOTCONN).
    ConnectFailure LastConnectFailure() const { return m_connectFailure; }

    void SetInterleavedReceiver(int channel, PacketHandler handler);
    bool SendInterleaved(int channel, const uint8_t* data, size_t size);

private:
    struct Request {
        GstRTSPMethod method;
        std::string url;
        std::vector<std::pair<std::string, std::string>> headers;
        ResponseHandler handler;
        bool authRetried = false;
    };

    void Send(Request request);
    bool EnsureConnected();
    GstRTSPConnection* ConnectPlain(GstRTSPUrl* url);
    GstRTSPConnection* ConnectTunnel(GstRTSPUrl* url);
    void CloseConnection();
    void OnReadable();
    void DispatchInterleaved(uint8_t channel, const uint8_t* data, size_t size);
    void RetireReceiver(std::unique_ptr<PacketHandler>& handler);
    void OnMessage(const std::string& head, const std::string& body);
    void FailAll(int error);
    void FailLater(const ResponseHandler& handler, int error);
    void TakeSession(const RtspMessage& answer);

    EventLoop& m_loop;
    std::string m_url;
    std::string m_baseUrl;
    std::string m_userAgent;
    uint16_t m_tunnelPort;
    int64_t m_connectTimeoutUs = 10000000;
    GstRTSPConnection* m_connection = nullptr;
    GSocketConnection* m_socketConnection = nullptr;  // the plain connection's socket, when ours
    ConnectFailure m_connectFailure = ConnectFailure::None;
    int m_readFd = -1;
    std::string m_serverAddress;
    RtspFramer m_framer;
    RtspAuth m_auth;
    int m_cseq = 0;
    std::map<int, Request> m_pending;
    std::string m_sessionId;
    int m_sessionTimeout = 0;
    std::array<std::unique_ptr<PacketHandler>, 256> m_receivers;  // by interleaved channel
    std::vector<std::unique_ptr<PacketHandler>> m_retiredReceivers;
    bool m_dispatching = false;
    std::function<void(const std::string&)> m_sendLog;
    std::function<void()> m_onLost;
    uint64_t m_generation = 0;  // bumped by Reset so that a reader stops using dropped state
};

}  // namespace rtspcore
