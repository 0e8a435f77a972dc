/*
 * Runs the client side of an RTSP session on an event loop. Send connects on demand, writes the
 * request through a GStreamer connection and files it under its CSeq. Replies bypass that
 * connection: OnReadable reads the socket into the framer, which yields either interleaved packets
 * for the registered receivers or messages that OnMessage matches to waiting requests. Losing the
 * connection fails the waiting requests before the loss callback runs. Handlers may send or reset
 * from inside their call, and much of the ordering here exists to allow that.
 */
#include "rtspcore/RtspClientCore.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "rtspcore/EventLoop.h"
#include "rtspcore/LogMask.h"
#include "rtspcore/RtspMessage.h"
#include "rtspcore/TcpConnect.h"

namespace rtspcore {

namespace {

// Sends block the calling thread, for at most this many microseconds (5 s).
constexpr gint64 kSendTimeoutUs = 5000000;

std::string FormatSeconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.3f", value);
    return text;
}

}  // namespace

RtspClientCore::RtspClientCore(EventLoop& loop, std::string url, std::string userAgent,
                               uint16_t tunnelPort)
    : m_loop(loop),
      m_url(url),
      m_baseUrl(std::move(url)),
      m_userAgent(std::move(userAgent)),
      m_tunnelPort(tunnelPort)
{
}

RtspClientCore::~RtspClientCore()
{
    CloseConnection();
}

void RtspClientCore::SetCredentials(std::string user, std::string password)
{
    m_auth.SetCredentials(std::move(user), std::move(password));
}

// Waiting requests are dropped without a call to their handlers. The new generation tells an
// OnReadable further up the stack that its state is gone, even if a new connection has been opened
// meanwhile.
void RtspClientCore::Reset()
{
    CloseConnection();
    m_pending.clear();
    m_sessionId.clear();
    m_sessionTimeout = 0;
    m_auth.Clear();
    for (auto& receiver : m_receivers) {
        RetireReceiver(receiver);
    }
    m_baseUrl.clear();
    ++m_generation;
}

// Leaves m_pending alone, so callers must clear or fail it: CSeq restarts at 1 on the next
// connection and old entries would match new answers.
void RtspClientCore::CloseConnection()
{
    if (m_readFd >= 0) {
        // The reader goes before the socket is closed, or the loop would watch a dead or reused
        // descriptor.
        m_loop.RemoveReader(m_readFd);
        m_readFd = -1;
    }
    if (m_connection != nullptr) {
        gst_rtsp_connection_close(m_connection);
        gst_rtsp_connection_free(m_connection);
        m_connection = nullptr;
    }
    if (m_socketConnection != nullptr) {
        g_object_unref(m_socketConnection);
        m_socketConnection = nullptr;
    }
    // A half-read message must not be joined to the first bytes of the next connection.
    m_framer.Reset();
}

bool RtspClientCore::EnsureConnected()
{
    if (m_connection != nullptr) {
        return true;
    }
    // Stands for failures with no closer cause, such as a URL that does not parse.
    m_connectFailure = ConnectFailure::Other;
    GstRTSPUrl* url = nullptr;
    const std::string target = m_baseUrl.empty() ? m_url : m_baseUrl;
    if (gst_rtsp_url_parse(target.c_str(), &url) != GST_RTSP_OK) {
        return false;
    }
    GstRTSPConnection* connection = m_tunnelPort != 0 ? ConnectTunnel(url) : ConnectPlain(url);
    gst_rtsp_url_free(url);
    if (connection == nullptr) {
        return false;
    }
    // The session id is ours to keep: answers are read by our framer, not by the connection.
    gst_rtsp_connection_set_remember_session_id(connection, FALSE);
    m_connection = connection;
    // The connection object counts CSeq from 1, so the mirror restarts with each new one.
    m_cseq = 0;
    const char* ip = gst_rtsp_connection_get_ip(connection);
    m_serverAddress = ip != nullptr ? ip : "";
    m_readFd = g_socket_get_fd(gst_rtsp_connection_get_read_socket(connection));
    // A challenge kept from an earlier connection is put to use at once, which can save a round of
    // 401. Without one this does nothing.
    m_auth.Apply(m_connection);
    m_loop.SetReader(m_readFd, [this] { OnReadable(); });
    return true;
}

// The tunnel's HTTP handshake is the connection object's own: its failure has no cause to tell.
GstRTSPConnection* RtspClientCore::ConnectTunnel(GstRTSPUrl* url)
{
    // The tunnel port replaces the port in the URL.
    gst_rtsp_url_set_port(url, m_tunnelPort);
    GstRTSPConnection* connection = nullptr;
    if (gst_rtsp_connection_create(url, &connection) != GST_RTSP_OK) {
        return nullptr;
    }
    gst_rtsp_connection_set_tunneled(connection, TRUE);
    if (gst_rtsp_connection_connect_usec(connection, m_connectTimeoutUs) != GST_RTSP_OK) {
        gst_rtsp_connection_free(connection);
        return nullptr;
    }
    m_connectFailure = ConnectFailure::None;
    return connection;
}

GstRTSPConnection* RtspClientCore::ConnectPlain(GstRTSPUrl* url)
{
    guint16 port = 0;
    gst_rtsp_url_get_port(url, &port);
    GSocketConnection* socketConnection = ConnectTcp(url->host != nullptr ? url->host : "", port,
                                                     m_connectTimeoutUs, m_connectFailure);
    if (socketConnection == nullptr) {
        return nullptr;
    }
    GSocket* socket = g_socket_connection_get_socket(socketConnection);
    std::string ip;
    // The peer's numeric address; it stays empty if the socket cannot tell it.
    if (GSocketAddress* remote = g_socket_get_remote_address(socket, nullptr)) {
        gchar* text = g_inet_address_to_string(
            g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(remote)));
        ip = text;
        g_free(text);
        g_object_unref(remote);
    }
    GstRTSPConnection* connection = nullptr;
    if (gst_rtsp_connection_create_from_socket(socket, ip.c_str(), port, nullptr, &connection) !=
        GST_RTSP_OK) {
        // The TCP connection itself succeeded, so the cause is set back to Other and the socket is
        // released here, as nothing else holds it yet.
        g_object_unref(socketConnection);
        m_connectFailure = ConnectFailure::Other;
        return nullptr;
    }
    // Our connection object owns the socket until the RTSP connection is closed.
    m_socketConnection = socketConnection;
    return connection;
}

// The handler runs from the loop and not inside Send, so the caller can finish its own state
// changes first. It gets a negative errno value and no answer.
void RtspClientCore::FailLater(const ResponseHandler& handler, int error)
{
    if (handler) {
        m_loop.ScheduleDelayedTask(0, [handler, error] { handler(error, nullptr); });
    }
}

// Writes one request and, if it has a handler, keeps the whole request, headers included, so that
// OnMessage can send it again after a 401.
void RtspClientCore::Send(Request request)
{
    if (!EnsureConnected()) {
        FailLater(request.handler, -ENOTCONN);
        return;
    }
    // Must advance once for each request written, in step with the connection's own counter;
    // otherwise answers would be matched to the wrong requests.
    const int cseq = ++m_cseq;
    GstRTSPMessage* msg = nullptr;
    gst_rtsp_message_new_request(&msg, request.method, request.url.c_str());
    std::string logText = std::string(gst_rtsp_method_as_text(request.method)) + " " +
                          MaskUrlCredentials(request.url) + " RTSP/1.0\r\n";
    // Adds the header to the message and to the log text together, so the two agree.
    auto add = [&](const std::string& name, const std::string& value) {
        gst_rtsp_message_add_header_by_name(msg, name.c_str(), value.c_str());
        logText += name + ": " + value + "\r\n";
    };
    // The connection writes "CSeq" itself, counting from 1 per connection; ours mirrors it.
    logText += "CSeq: " + std::to_string(cseq) + "\r\n";
    add("User-Agent", m_userAgent);
    // OPTIONS and DESCRIBE go out without the session id; the other methods carry it once a SETUP
    // answer has supplied one.
    if (!m_sessionId.empty() && request.method != GST_RTSP_OPTIONS &&
        request.method != GST_RTSP_DESCRIBE) {
        add("Session", m_sessionId);
    }
    for (const auto& [name, value] : request.headers) {
        add(name, value);
    }
    if (m_sendLog) {
        // The Authorization header is added by the connection when it writes: never logged.
        m_sendLog(logText + "\r\n");
    }
    const GstRTSPResult sent = gst_rtsp_connection_send_usec(m_connection, msg, kSendTimeoutUs);
    gst_rtsp_message_free(msg);
    if (sent != GST_RTSP_OK) {
        FailLater(request.handler, -ECONNRESET);
        return;
    }
    // Without a handler, as for TEARDOWN, nothing is kept, and OnMessage drops the answer as
    // unmatched.
    if (request.handler) {
        m_pending.emplace(cseq, std::move(request));
    }
}

void RtspClientCore::SendOptions(ResponseHandler handler)
{
    Send({GST_RTSP_OPTIONS, m_baseUrl, {}, std::move(handler)});
}

void RtspClientCore::SendDescribe(ResponseHandler handler)
{
    Send({GST_RTSP_DESCRIBE, m_baseUrl, {{"Accept", "application/sdp"}}, std::move(handler)});
}

void RtspClientCore::SendSetup(const std::string& url, const std::string& transport,
                               ResponseHandler handler)
{
    Send({GST_RTSP_SETUP, url, {{"Transport", transport}}, std::move(handler)});
}

void RtspClientCore::SendPlay(const std::string& url, double start, double end, float scale,
                              ResponseHandler handler)
{
    // RFC 2326 12.29: no Range resumes where the stream is; an end at or before the start is open.
    std::vector<std::pair<std::string, std::string>> headers;
    if (start >= 0) {
        // Start 10 and end 20 give "npt=10.000-20.000"; start 12.5 and end 0 give the open range
        // "npt=12.500-".
        std::string range = "npt=" + FormatSeconds(start) + "-";
        if (end > start) {
            range += FormatSeconds(end);
        }
        headers.emplace_back("Range", range);
    }
    // 1.0 is normal speed, which is what a missing Scale header asks for.
    if (scale != 1.0f) {
        char text[32];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(scale));
        headers.emplace_back("Scale", text);
    }
    Send({GST_RTSP_PLAY, url, std::move(headers), std::move(handler)});
}

void RtspClientCore::SendGetParameter(const std::string& url, ResponseHandler handler)
{
    Send({GST_RTSP_GET_PARAMETER, url, {}, std::move(handler)});
}

void RtspClientCore::SendTeardown(const std::string& url)
{
    Send({GST_RTSP_TEARDOWN, url, {}, nullptr});
}

// A null handler frees the channel. A channel outside the table is ignored.
void RtspClientCore::SetInterleavedReceiver(int channel, PacketHandler handler)
{
    if (channel < 0 || channel >= static_cast<int>(m_receivers.size())) {
        return;
    }
    auto& slot = m_receivers[static_cast<size_t>(channel)];
    RetireReceiver(slot);
    if (handler) {
        // Each handler lives in its own heap object, so it can move to the retired list without
        // changing address while it runs.
        slot = std::make_unique<PacketHandler>(std::move(handler));
    }
}

// A handler may replace or drop itself (or all of them, through Reset) while it runs: it is then
// kept, where it is, until its call returns.
void RtspClientCore::RetireReceiver(std::unique_ptr<PacketHandler>& handler)
{
    if (m_dispatching && handler) {
        // Only the ownership moves. The slot is left empty, and a new handler can be put there at
        // once.
        m_retiredReceivers.push_back(std::move(handler));
    }
    handler.reset();
}

void RtspClientCore::DispatchInterleaved(uint8_t channel, const uint8_t* data, size_t size)
{
    PacketHandler* handler = m_receivers[channel].get();
    if (handler == nullptr || !*handler) {
        return;
    }
    m_dispatching = true;
    (*handler)(data, size);
    m_dispatching = false;
    // The call has returned, so handlers replaced during it can now be destroyed.
    m_retiredReceivers.clear();
}

// Does not connect by itself: without an open connection the packet is dropped and the result is
// false.
bool RtspClientCore::SendInterleaved(int channel, const uint8_t* data, size_t size)
{
    if (m_connection == nullptr) {
        return false;
    }
    GstRTSPMessage* msg = nullptr;
    gst_rtsp_message_new_data(&msg, static_cast<guint8>(channel));
    gst_rtsp_message_set_body(msg, data, static_cast<guint>(size));
    const bool ok = gst_rtsp_connection_send_usec(m_connection, msg, kSendTimeoutUs) == GST_RTSP_OK;
    gst_rtsp_message_free(msg);
    return ok;
}

// Reads until the socket is empty, handing on each complete item before reading more. The end of
// the stream, a read error and a framing error all close the connection first, then fail the
// waiting requests, then report the loss.
void RtspClientCore::OnReadable()
{
    constexpr size_t kReadBytes = 65536;
    // Compared after each item: a handler that calls Reset changes the generation, and the framer
    // and connection then no longer belong to this read.
    const uint64_t generation = m_generation;
    for (;;) {
        // Straight into the framer's buffer: an interleaved packet is handed on from there.
        const ssize_t n =
            recv(m_readFd, m_framer.WritableTail(kReadBytes), kReadBytes, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return;
        }
        if (n <= 0) {
            // Read before CloseConnection, whose calls may change errno. A result of 0 means that
            // the server closed the stream, reported as ECONNRESET.
            const int error = n == 0 ? ECONNRESET : errno;
            CloseConnection();
            // The connection is already closed, so a handler that sends again opens a new one
            // instead of writing to the dead one.
            FailAll(-error);
            if (m_onLost) {
                m_onLost();
            }
            return;
        }
        m_framer.Commit(static_cast<size_t>(n));
        FramedItem item;
        RtspFramer::Result result;
        while ((result = m_framer.Pull(item)) == RtspFramer::Result::Item) {
            if (item.kind == FramedItem::Kind::Interleaved) {
                DispatchInterleaved(item.channel, item.data, item.size);
            } else {
                OnMessage(item.head, item.body);
            }
            if (generation != m_generation || m_connection == nullptr) {
                return;
            }
        }
        if (result == RtspFramer::Result::Error) {
            CloseConnection();
            FailAll(-EPROTO);
            if (m_onLost) {
                m_onLost();
            }
            return;
        }
        // A short read emptied the socket: the loop wakes again when more comes, so no further
        // read only to be told there is nothing.
        if (static_cast<size_t>(n) < kReadBytes) {
            return;
        }
    }
}

void RtspClientCore::OnMessage(const std::string& head, const std::string& body)
{
    auto answer = RtspMessage::Parse(head, body);
    // Requests from the server (announcements, its own keep-alive) need nothing from a receiver.
    if (!answer || !answer->IsResponse()) {
        return;
    }
    // A missing CSeq reads as -1, which matches nothing because requests are numbered from 1.
    const auto it = m_pending.find(answer->CSeq());
    if (it == m_pending.end()) {
        return;
    }
    Request request = std::move(it->second);
    // Taken out before its handler runs, so that the handler can send or reset, changing
    // m_pending, without harm.
    m_pending.erase(it);
    const int status = answer->StatusCode();
    // TakeChallenge comes last because it replaces the stored challenge. authRetried allows one
    // retry per request; with a wrong password the second 401 goes to the handler instead of
    // looping.
    if (status == 401 && m_auth.HasCredentials() && !request.authRetried &&
        m_auth.TakeChallenge(*answer)) {
        m_auth.Apply(m_connection);
        request.authRetried = true;
        // Goes out under a new CSeq and is filed again with the same handler.
        Send(std::move(request));
        return;
    }
    if (status == 200 && request.method == GST_RTSP_SETUP) {
        TakeSession(*answer);
    }
    if (request.handler) {
        // The handler gets 0 for status 200, other status codes as positive numbers, and a
        // negative errno value for transport failures. The answer lives just until this call
        // returns.
        request.handler(status == 200 ? 0 : status, answer.get());
    }
}

void RtspClientCore::TakeSession(const RtspMessage& answer)
{
    // RFC 2326 12.37: "Session: id[;timeout=seconds]".
    const std::string value = answer.Header("Session");
    if (value.empty()) {
        return;
    }
    const auto semi = value.find(';');
    // Without a semicolon semi is npos and the whole value is the id. "abc;timeout=60" gives the
    // id "abc" and a timeout of 60.
    m_sessionId = value.substr(0, semi);
    m_sessionTimeout = 0;
    // Without a semicolon the search starts at the end and finds nothing, so an id that contains
    // "timeout=" is not misread.
    const auto timeout = value.find("timeout=", semi == std::string::npos ? value.size() : semi);
    if (timeout != std::string::npos) {
        // 8 is the length of "timeout=". A timeout of 0 means that the server named none.
        m_sessionTimeout = std::atoi(value.c_str() + timeout + 8);
    }
}

void RtspClientCore::FailAll(int error)
{
    // The map is emptied before the handlers run: one that sends again files its new request in
    // m_pending, where this loop does not fail it.
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (auto& [cseq, request] : pending) {
        if (request.handler) {
            request.handler(error, nullptr);
        }
    }
}

}  // namespace rtspcore
