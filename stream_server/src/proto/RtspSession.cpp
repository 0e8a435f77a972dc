/*
 * Answers the RTSP methods for one publish and passes the host's packets on to its clients.
 * SetParam stores the description, which DESCRIBE turns into text and SETUP checks its track
 * against; both answer 404 until it has succeeded once. SETUP builds a client track and gives it
 * to the fan-out, PLAY starts it, and the packets of InputData reach the tracks through the same
 * fan-out. Each handler writes its result into the exchange, after which Report tells the host.
 */
#include "proto/RtspSession.h"

#include "net/RVH_TcpServer.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "media/MediaHeader.h"
#include "media/rtp/RtpCodecFactory.h"
#include "proto/RtspReplyText.h"
#include "proto/RtspSdp.h"
#include "proto/RtspTransport.h"
#include "proto/SrtpProtector.h"
#include "util/RVH_Log.h"

namespace pelliton {

namespace {
// Client tracks one connection may hold in all publishes together: video and audio of two
// sessions.
constexpr int kMaxTracksPerConnection = 4;

uint64_t RandomNumber()
{
    // Two 32-bit draws make the upper and the lower half; the cast comes before the shift because
    // a 32-bit value cannot be shifted by 32.
    std::random_device device;
    return static_cast<uint64_t>(device()) << 32 | device();
}

std::string NewSessionId()
{
    // Sixteen digits and the closing null. Zero padding keeps each id at that length: 0x2A becomes
    // 000000000000002A.
    char text[17];
    snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(RandomNumber()));
    return text;
}

// The request URL carries "encrypt=yes".
bool UrlAsksEncryption(const RtspExchange& exchange)
{
    // One matching parameter is enough, even if another of the same name says otherwise.
    for (int i = 0; i < exchange.request.parameterCount(); ++i) {
        if (exchange.request.parameterName(i) == "encrypt" &&
            exchange.request.parameterValue(i) == "yes")
            return true;
    }
    return false;
}

std::string SessionLine(const std::string& sessionId)
{
    return "Session: " + sessionId + ";timeout=" + std::to_string(kRtspSessionTimeoutSeconds) +
           "\r\n";
}
}  // namespace

// The shift clears the top bit, so the number also fits a signed 64-bit integer. It is drawn once,
// so each DESCRIBE of this session gives the same one.
RtspSession::RtspSession(RtpFanout::PostFn post, ReplyFn reply,
                         std::shared_ptr<OutputBudget> account)
    : m_sessionNumber(RandomNumber() >> 1),
      m_fanout(std::move(post), nullptr, nullptr, UdpSender::kPaceFloor, std::move(account)),
      m_reply(std::move(reply))
{
}

std::unique_ptr<RtspSession> RtspSession::OnServer(RVH_TcpServer& server)
{
    // Both functions keep this bare pointer, so the server must outlive the session.
    RVH_TcpServer* target = &server;
    return std::make_unique<RtspSession>(
        [target](const std::vector<RVH_SessionId>& connections, const uint8_t* bytes,
                 std::size_t size, const PictureGate::Unit& unit) {
            target->postToSessions(connections, {static_cast<int>(size), bytes}, {0, nullptr},
                                   unit);
        },
        [target](RVH_SessionId connection, const std::string& text) {
            target->postToSession(connection, {static_cast<int>(text.size()), text.data()},
                                  {0, nullptr});
        },
        server.account());
}

PelError RtspSession::Init(const PelPublishInfo* info)
{
    if (info == nullptr || info->header == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    // The first non-empty name stays: a repeated Init succeeds without changing it, which keeps
    // the pointer that GetName handed out valid for the session's life.
    if (m_name.empty() && info->name != nullptr)
        m_name = info->name;
    return PEL_OK;
}

int RtspSession::SetIndex(int32_t index)
{
    m_index = index;
    return 0;
}

int RtspSession::GetName(const char** name)
{
    if (name == nullptr)
        return PEL_ERR_BAD_ARGUMENT;
    if (m_name.empty())
        return PEL_ERR_WRONG_STATE;
    *name = m_name.c_str();
    return 0;
}

PelError RtspSession::Stop()
{
    m_fanout.Flush();
    return PEL_OK;
}

PelError RtspSession::InputData(int32_t dataType, const uint8_t* data, int32_t length)
{
    if (dataType != 0 || data == nullptr || length < 8)
        return PEL_ERR_BAD_ARGUMENT;
    // The top two bits hold the RTP version, which must be 2: a first byte of 0x90 gives 0x80 and
    // passes, 0x24 gives 0 and is refused.
    if ((data[0] & 0xc0) != 0x80)
        return PEL_ERR_UNSUPPORTED;
    // Checked after the version, so 8 to 11 bytes of something else count as unsupported; 12 bytes
    // are the fixed RTP header.
    if (length < 12)
        return PEL_ERR_BAD_ARGUMENT;
    int videoPayloadType;
    int audioPayloadType;
    {
        // Copied out so that delivery runs without the description lock and does not hold up a
        // DESCRIBE or SETUP.
        std::lock_guard<std::mutex> guard(m_describeLock);
        videoPayloadType = m_desc.videoPayloadType;
        // An RTP payload type has 7 bits, so no packet's type equals the -1 that stands for "no
        // audio".
        audioPayloadType = m_desc.audioCodec != 0 ? m_desc.audioPayloadType : -1;
    }
    m_fanout.Deliver(data, static_cast<std::size_t>(length), videoPayloadType, audioPayloadType);
    return PEL_OK;
}

PelError RtspSession::SetParam(int32_t type, const void* body, int32_t size)
{
    if (type != 2 || body == nullptr || size < static_cast<int32_t>(sizeof(RtspMediaDesc)))
        return PEL_ERR_BAD_ARGUMENT;
    // Ready before any client can be offered the keys, and outside the lock a SETUP takes.
    const auto* offered = static_cast<const RtspMediaDesc*>(body);
    if (SrtpProtector::Supports(offered->videoKey) || SrtpProtector::Supports(offered->audioKey))
        SrtpProtector::PrepareLibrary();
    std::unique_lock<std::mutex> guard(m_describeLock);
    // A plain copy, pointers included: ReadParameterSets still reads the host's buffers through
    // them, and they are cleared right after so that nothing follows them once the call has
    // returned.
    memcpy(&m_desc, body, sizeof m_desc);
    // The parameter sets are copied now, so a later description replaces them and the host's
    // buffers need not outlive the call.
    m_sets = ReadParameterSets(m_desc);
    m_desc.sps = nullptr;
    m_desc.pps = nullptr;
    m_desc.sessionName = nullptr;
    m_described = true;
    // What the fan-out needs is worked out under the lock and handed over after its release, so
    // the description lock is not held while the fan-out works.
    const NalFormat format = NalFormatOf(m_desc.videoCodec);
    VideoParameterSets sets = m_sets;
    const uint32_t audioRate = media::RtpClockRate(m_desc.audioCodec, m_desc.audioSampleRate);
    guard.unlock();
    m_fanout.SetVideo(format, std::move(sets));
    m_fanout.SetAudioClockRate(audioRate);
    return PEL_OK;
}

PelError RtspSession::SetMsgCallBack(RvhPublishMsgCallback callback, void* user)
{
    // Function and user pointer change together, so Report cannot pair a new callback with the old
    // user.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    m_callback = callback;
    m_callbackUser = user;
    return PEL_OK;
}

void RtspSession::HandleRequest(RtspExchange& exchange)
{
    const std::string& method = exchange.request.method();
    // The stream path only: the URL may carry user info, and headers may carry credentials.
    RVH_Log(RVH_LOG_INFO, "C-->S : %s %s (%s)", method.c_str(), exchange.streamPath.c_str(),
            exchange.clientIp.c_str());
    if (method == "OPTIONS") {
        Report("OPTIONS", exchange);
    } else if (method == "DESCRIBE") {
        OnDescribe(exchange);
        Report("DESCRIBLE", exchange);
    } else if (method == "SETUP") {
        OnSetup(exchange);
        Report("SETUP", exchange);
    } else if (method == "PLAY") {
        OnSessionState(exchange, RTSP_CLIENT_PLAYING);
        Report("PLAY", exchange);
    } else if (method == "PAUSE") {
        OnSessionState(exchange, RTSP_CLIENT_PAUSED);
        Report("PAUSE", exchange);
    } else if (method == "TEARDOWN") {
        OnSessionState(exchange, 0);
        Report("TEARDOWN", exchange);
    } else {
        // Any other method is refused without telling the host's callback.
        exchange.status = 405;
        exchange.headers =
            "Allow: OPTIONS, DESCRIBE, SETUP, TEARDOWN, PLAY, PAUSE, "
            "GET_PARAMETER, SET_PARAMETER\r\n";
    }
}

void RtspSession::OnDescribe(RtspExchange& exchange)
{
    // Held until the text is built, because the input points at m_desc itself.
    std::lock_guard<std::mutex> guard(m_describeLock);
    if (!m_described) {
        exchange.status = 404;
        return;
    }
    const bool encrypt = UrlAsksEncryption(exchange);
    // The connection's later SETUPs follow the latest description it was given.
    const auto described = std::find(m_encryptedConnections.begin(), m_encryptedConnections.end(),
                                     exchange.connection);
    // A connection is listed at most once. A DESCRIBE with encrypt=yes adds it and a later one
    // without takes it out, after which its SETUPs no longer count as asking unless their own URL
    // does.
    if (encrypt && described == m_encryptedConnections.end())
        m_encryptedConnections.push_back(exchange.connection);
    else if (!encrypt && described != m_encryptedConnections.end())
        m_encryptedConnections.erase(described);
    const RtspSdpInput input{&m_desc, m_sets, m_sessionNumber, exchange.localIp, encrypt};
    exchange.body = BuildSdp(input);
    // The closing slash makes clients resolve relative track addresses below the stream path
    // instead of in place of its last part.
    exchange.headers = "Content-Base: rtsp://" + exchange.localIp + ":" +
                       std::to_string(exchange.serverPort) + "/" + exchange.streamPath +
                       "/\r\nContent-Type: application/sdp\r\n";
}

void RtspSession::OnSetup(RtspExchange& exchange)
{
    // A negative track number counts as track 0, the video; 1 is the audio.
    const int track = exchange.track < 0 ? 0 : exchange.track;
    bool described;
    bool audio;
    SrtpKeyBlock key;
    {
        // One snapshot, so that the checks and the key come from the same description even if
        // SetParam replaces it meanwhile.
        std::lock_guard<std::mutex> guard(m_describeLock);
        described = m_described;
        audio = HasDescribedAudio(m_desc);
        key = track == 0 ? m_desc.videoKey : m_desc.audioKey;
    }
    if (track > 1 || (track == 1 && !audio) || !described) {
        exchange.status = 404;
        return;
    }
    const RtspTransport transport = ParseRtspTransport(exchange.Header("Transport"));
    // UDP needs a port to send to, while an interleaved request may leave out its channels and
    // gets default ones below.
    if (!transport.valid || (!transport.interleaved && transport.firstPort <= 0)) {
        exchange.status = 461;
        return;
    }
    std::string sessionId = exchange.SessionId();
    // An id that the connection does not hold is replaced with a new one. A first SETUP without an
    // id gets one; the second names it and so joins its track to the same session.
    if (sessionId.empty() || !m_fanout.HasSession(exchange.connection, sessionId))
        sessionId = NewSessionId();
    // A repeated SETUP of a track replaces it; a new track counts against the connection's
    // bound, so that one connection cannot take every client slot and port pair.
    if (!m_fanout.HasSession(exchange.connection, sessionId, track) &&
        exchange.connectionTracks >= kMaxTracksPerConnection) {
        // With four tracks held, a SETUP for a fifth ends here, while one that replaces a held
        // track goes on.
        exchange.status = 453;
        return;
    }
    // The fan-out learns of the client only at Put, so an earlier return frees it with its socket
    // and leaves a track it was to replace untouched.
    auto client = std::make_unique<RtspClient>();
    client->connection = exchange.connection;
    client->track = track;
    client->sessionId = sessionId;
    // A client that was offered SRTP for the track gets SRTP whatever profile it names: some
    // ask RTP/AVP and then decrypt by the description's keys.
    const bool secure =
        transport.secure || (AsksEncryption(exchange) && SrtpProtector::Supports(key));
    if (secure) {
        // Fail closed: a client that asked for SRTP gets it or no track at all.
        client->srtp = std::make_unique<SrtpProtector>();
        client->ssrc = key.ssrc;
        if (!client->srtp->Init(key)) {
            exchange.status = 461;
            return;
        }
    }
    // The reply names the profile in use: a client that asked for RTP/AVP but gets SRTP is
    // answered RTP/SAVP.
    const std::string profile = secure ? "RTP/SAVP" : "RTP/AVP";
    std::string reply;
    if (transport.interleaved) {
        // Without named channels the video gets 0-1 and the audio 2-3, so the two do not collide.
        client->channel = transport.firstPort >= 0 ? transport.firstPort : 2 * track;
        reply = profile + "/TCP;unicast;interleaved=" + std::to_string(client->channel) + "-" +
                std::to_string(client->channel + 1);
    } else {
        client->socket = std::make_unique<UdpRtpSocket>();
        if (!client->socket->Open(exchange.localIp, exchange.clientIp, transport.firstPort,
                                  transport.secondPort)) {
            exchange.status = 500;
            return;
        }
        client->address = exchange.clientIp;
        // The second number of the server's pair is the next port up: local port 50000 is
        // announced as 50000-50001.
        const int port = client->socket->localPort();
        reply = profile + ";unicast;client_port=" + std::to_string(transport.firstPort) + "-" +
                std::to_string(transport.secondPort) + ";server_port=" + std::to_string(port) +
                "-" + std::to_string(port + 1);
    }
    if (!m_fanout.Put(std::move(client))) {
        exchange.status = 453;
        return;
    }
    exchange.headers = SessionLine(sessionId) + "Transport: " + reply + "\r\n";
}

bool RtspSession::AsksEncryption(const RtspExchange& exchange) const
{
    return UrlAsksEncryption(exchange) ||
           std::find(m_encryptedConnections.begin(), m_encryptedConnections.end(),
                     exchange.connection) != m_encryptedConnections.end();
}

void RtspSession::DropConnection(RVH_SessionId connection)
{
    m_fanout.RemoveConnection(connection);
    // The encryption choice goes with the tracks, so the list does not grow with closed
    // connections.
    m_encryptedConnections.erase(
        std::remove(m_encryptedConnections.begin(), m_encryptedConnections.end(), connection),
        m_encryptedConnections.end());
}

void RtspSession::OnSessionState(RtspExchange& exchange, int state)
{
    const std::string sessionId = exchange.SessionId();
    const bool play = state == RTSP_CLIENT_PLAYING;
    // A result of 0 means that no such session was found. PLAY only looks the session up here,
    // because its state must not change before the reply is ready.
    const int tracks = state == 0 ? m_fanout.Remove(exchange.connection, sessionId)
                       : play     ? (m_fanout.HasSession(exchange.connection, sessionId) ? 1 : 0)
                                  : m_fanout.SetState(exchange.connection, sessionId, state);
    if (sessionId.empty() || tracks == 0) {
        exchange.status = 454;
        return;
    }
    // The headers must be complete before SetState below, whose function builds the reply text
    // from them.
    exchange.headers = SessionLine(sessionId);
    if (!play)
        return;
    exchange.headers += "Range: npt=0.000-\r\n";
    // The reply goes ahead of the media: clients drop interleaved data that comes before it,
    // and the host, once told of the PLAY, may push at once.
    m_fanout.SetState(exchange.connection, sessionId, state,
                      [&] { m_reply(exchange.connection, RtspReplyText(exchange)); });
    // Marks the reply as sent already, so that the caller need not send it again.
    exchange.replied = true;
}

void RtspSession::Report(const char* method, const RtspExchange& exchange)
{
    // Held over both calls, so that a method and its text reach the same callback one after the
    // other.
    std::lock_guard<std::mutex> guard(m_callbackLock);
    if (m_callback == nullptr)
        return;
    m_callback(m_index, method, m_callbackUser);
    // Keys never leave in the clear through the callback.
    const std::string text = MaskKeys(exchange.headers + "\r\n" + exchange.body);
    // The text lives only until this function returns, so a host that wants to keep it must copy
    // it.
    m_callback(m_index, text.c_str(), m_callbackUser);
}

}  // namespace pelliton
