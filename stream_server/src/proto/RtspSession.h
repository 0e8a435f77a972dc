// The publish session of an RTSP server: the host describes the stream (RtspMediaDesc) and
// pushes ready RTP packets, which the fan-out sends to the client tracks that the RTSP methods
// set up. The methods run on the server's work threads under the slot's session lock; packets,
// descriptions and the callback come on the host's threads under the slot lock. What the two
// sides share has a lock of its own here: the description lock for the description and its
// parameter sets, the callback lock for the callback, held while it runs, and the fan-out's
// for the client tracks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "proto/RtpFanout.h"
#include "proto/RtspExchange.h"
#include "proto/RtspSdp.h"
#include "publish/IPublishSession.h"

namespace pelliton {

class RVH_TcpServer;

class RtspSession : public IPublishSession {
public:
    // Sends a reply to one connection through its own loop, ahead of anything queued to it
    // afterwards.
    using ReplyFn = std::function<void(RVH_SessionId connection, const std::string& text)>;

    // `account`: the listener's, for what the UDP tracks hold queued.
    RtspSession(RtpFanout::PostFn post, ReplyFn reply,
                std::shared_ptr<OutputBudget> account = nullptr);
    // A session whose media and replies go out through the connections of one server.
    static std::unique_ptr<RtspSession> OnServer(RVH_TcpServer& server);

    PelError Init(const PelPublishInfo* info) override;
    int SetIndex(int32_t index) override;
    int GetName(const char** name) override;
    PelError Start() override { return PEL_OK; }
    // Media gathered for interleaved clients leaves now.
    PelError Stop() override;
    PelError InputData(int32_t dataType, const uint8_t* data, int32_t length) override;
    PelError SetParam(int32_t type, const void* body, int32_t size) override;
    // Once it returns, the callback it replaced is not running and is never called again. The
    // callback runs under the slot's session lock: it must not call the exports.
    PelError SetMsgCallBack(RvhPublishMsgCallback callback, void* user) override;

    // Answers OPTIONS (its Public line already set), DESCRIBE, SETUP, PLAY, PAUSE or TEARDOWN
    // into the exchange, and tells the host's callback the method and the reply.
    void HandleRequest(RtspExchange& exchange);
    // A request named the RTSP session: its player is there.
    void Touch(RVH_SessionId connection, const std::string& sessionId)
    {
        m_fanout.Touch(connection, sessionId);
    }
    // The connection has closed or timed out: its client tracks go.
    void DropConnection(RVH_SessionId connection);
    // Sets the state of the tracks of one RTSP session on the connection.
    void SetTrackState(RVH_SessionId connection, const std::string& sessionId, int state)
    {
        m_fanout.SetState(connection, sessionId, state);
    }
    // Tells the clear tracks that the stream ends.
    void SayBye() { m_fanout.SayBye(); }
    // The publish has ended: every clear track gets its BYE after its media, and its player
    // has until `deadline`, or until `cut` holds (WakeFarewell), to end its session and leave;
    // then every track goes. The connections still open, for the caller to close once what they
    // were sent is written.
    std::vector<RVH_SessionId> EndPlayers(std::chrono::steady_clock::time_point deadline,
                                          const std::atomic<bool>* cut = nullptr)
    {
        m_fanout.SayBye();
        m_fanout.WaitForByeTracksToLeave(deadline, cut);
        return m_fanout.RemoveAll();
    }
    // An EndPlayers under way looks at its cut again.
    void WakeFarewell() { m_fanout.WakeWaits(); }
    int CountByeTracks() { return m_fanout.CountByeTracks(); }
    std::chrono::steady_clock::time_point LastPacketTime() { return m_fanout.LastPacketTime(); }
    // Waits until their peers have closed their connections, or the deadline passes.
    void WaitForByeTracksToLeave(std::chrono::steady_clock::time_point deadline)
    {
        m_fanout.WaitForByeTracksToLeave(deadline);
    }
    // How many client tracks the connection holds here.
    int CountTracks(RVH_SessionId connection) { return m_fanout.CountConnection(connection); }
    // Whether the RTSP session exists on the connection.
    bool HasSession(RVH_SessionId connection, const std::string& sessionId)
    {
        return m_fanout.HasSession(connection, sessionId);
    }

private:
    void OnDescribe(RtspExchange& exchange);
    void OnSetup(RtspExchange& exchange);
    // PLAY, PAUSE and TEARDOWN: the tracks of the request's "Session" on this connection.
    void OnSessionState(RtspExchange& exchange, int state);
    void Report(const char* method, const RtspExchange& exchange);
    // The request's URL asks for encryption, or the connection's latest DESCRIBE did.
    bool AsksEncryption(const RtspExchange& exchange) const;

    std::string m_name;
    int32_t m_index = -1;
    uint64_t m_sessionNumber;
    std::mutex m_describeLock;  // guards the three below
    bool m_described = false;
    RtspMediaDesc m_desc{};
    VideoParameterSets m_sets;
    std::mutex m_callbackLock;  // guards the two below and is held while it runs
    RvhPublishMsgCallback m_callback = nullptr;
    void* m_callbackUser = nullptr;
    RtpFanout m_fanout;
    ReplyFn m_reply;
    // The connections whose latest DESCRIBE asked for encryption; the methods and the
    // connection's close use it, all under the slot's session lock.
    std::vector<RVH_SessionId> m_encryptedConnections;
};

}  // namespace pelliton
