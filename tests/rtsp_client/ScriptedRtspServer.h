// A scripted RTSP server on 127.0.0.1 for the plug-in's tests: records every request, answers
// through a replaceable script (a well-behaved server by default), and sends RTP/RTCP over the
// connection or from its own UDP ports. One connection at a time; its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testpeer {

struct RtspRequest {
    std::string method;
    std::string url;
    std::map<std::string, std::string> headers;  // names in lower case
    std::chrono::steady_clock::time_point at;

    std::string Header(const std::string& lowerName) const;
    int CSeq() const;
};

class ScriptedRtspServer {
public:
    // The answer text for a request (without CSeq, which is added), or nullopt for no answer.
    using Script = std::function<std::optional<std::string>(const RtspRequest&)>;

    ScriptedRtspServer();
    ~ScriptedRtspServer();

    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/live") const;
    // The script runs on the server thread, also after the test body that set it has returned
    // (a request still on its way): it must not refer to that body's locals.
    void SetScript(Script script);
    // The default answers: OPTIONS lists GET_PARAMETER (unless told not to), DESCRIBE gives sdp,
    // SETUP grants what was asked (with this session timeout when > 0), PLAY gives a Range.
    std::optional<std::string> DefaultAnswer(const RtspRequest& request);
    // The setters may be called while a client is connected: the server thread reads a copy.
    void SetSdp(std::string sdp);
    void SetSessionTimeout(int seconds);
    void SetOffersGetParameter(bool offers);

    std::vector<RtspRequest> Requests() const;
    std::vector<std::string> Methods() const;
    int Count(const std::string& method) const;
    // Interleaved packets the client sent (its receiver reports), as (channel, bytes).
    std::vector<std::pair<int, std::vector<uint8_t>>> ClientPackets() const;
    // Waits until count requests of method arrived; false at the deadline.
    bool WaitFor(const std::string& method, int count, std::chrono::milliseconds timeout) const;

    // Media towards the client. Interleaved: on the RTSP connection. UDP: from the server port of
    // the index-th SETUP to the client port it asked for (fromForeignPort: from another port).
    bool SendInterleaved(int channel, const std::vector<uint8_t>& packet);
    bool SendUdp(size_t setupIndex, bool rtcp, const std::vector<uint8_t>& packet,
                 bool fromForeignPort = false);

    static const char* DefaultSdp();

private:
    void Serve();
    void HandleConnection(int fd);
    bool SendAll(const std::string& bytes);

    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<RtspRequest> m_requests;
    std::vector<std::pair<int, std::vector<uint8_t>>> m_clientPackets;
    Script m_script;
    int m_clientFd = -1;
    std::mutex m_sendMutex;
    // What the default answers say; guarded by m_mutex.
    struct Answers {
        std::string sdp;
        int sessionTimeout = 0;
        bool offersGetParameter = true;
    };
    Answers m_answers;
    struct UdpPair {
        int rtpFd = -1;
        int rtcpFd = -1;
        int serverPort = 0;
        int clientPort = 0;
    };
    std::vector<UdpPair> m_udp;
    int m_foreignFd = -1;
};

}  // namespace testpeer
