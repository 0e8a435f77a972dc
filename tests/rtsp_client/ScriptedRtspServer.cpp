/*
 * Plays the server side of RTSP for tests on a thread of its own. The thread accepts one client at
 * a time, cuts the byte stream into requests and interleaved packets, records both, and passes
 * each request to the current script, whose text goes back with the CSeq added. Tests meanwhile
 * change the answers, wait for requests or send media from their own thread. m_mutex guards the
 * records, script, answers and UDP pairs; m_sendMutex guards the client socket and keeps each
 * write whole. A UDP SETUP answered by DefaultAnswer must come before SendUdp has anywhere to
 * send.
 */
#include "ScriptedRtspServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace testpeer {

namespace {

// Port 0 lets the system choose a free one. Returns -1 when the port is taken; otherwise the
// caller owns the descriptor.
int BindUdp(int port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Asks the socket for its port, the only way to learn it after binding to port 0.
int LocalPort(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    return ntohs(addr.sin_port);
}

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

}  // namespace

// The name must already be in lower case, since HandleConnection stores it so. A missing header
// reads as an empty string.
std::string RtspRequest::Header(const std::string& lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
}

int RtspRequest::CSeq() const
{
    // A missing or non-numeric CSeq gives 0.
    return std::atoi(Header("cseq").c_str());
}

// Offers a video and an audio track. Their control names are relative, so a client has to join
// them to the Content-Base of the DESCRIBE answer.
const char* ScriptedRtspServer::DefaultSdp()
{
    return "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=Scripted\r\nt=0 0\r\na=control:*\r\n"
           "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=control:track1\r\n"
           "m=audio 0 RTP/AVP 8\r\na=control:track2\r\n";
}

ScriptedRtspServer::ScriptedRtspServer()
{
    m_answers.sdp = DefaultSdp();
    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    // sin_port stays 0, so the system picks a free port and several servers can run side by side.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port() stays 0 when the socket cannot listen; the tests then fail on their first request.
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        listen(m_listenFd, 4) == 0) {
        m_port = LocalPort(m_listenFd);
    }
    // Stays open for the server's whole life, so its port cannot be handed to a later UDP pair.
    // Datagrams from it come from a port that no SETUP answer named.
    m_foreignFd = BindUdp(0);
    m_script = [this](const RtspRequest& r) { return DefaultAnswer(r); };
    // Started last, because Serve uses the listening socket, the script and the answers set up
    // above.
    m_thread = std::thread([this] { Serve(); });
}

// The join comes before the closes, since the thread still uses these descriptors. Both of its
// polls time out after 50 ms, so it soon sees m_stop unless a script or a send is blocking it.
ScriptedRtspServer::~ScriptedRtspServer()
{
    m_stop = true;
    m_thread.join();
    close(m_listenFd);
    for (const auto& pair : m_udp) {
        close(pair.rtpFd);
        close(pair.rtcpFd);
    }
    close(m_foreignFd);
}

std::string ScriptedRtspServer::Url(const std::string& path) const
{
    return "rtsp://127.0.0.1:" + std::to_string(m_port) + path;
}

// Takes effect with the next request handled; one already being answered keeps the copy it started
// with.
void ScriptedRtspServer::SetScript(Script script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script = std::move(script);
}

void ScriptedRtspServer::SetSdp(std::string sdp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.sdp = std::move(sdp);
}

// With 0, SETUP answers carry no timeout parameter.
void ScriptedRtspServer::SetSessionTimeout(int seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.sessionTimeout = seconds;
}

void ScriptedRtspServer::SetOffersGetParameter(bool offers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.offersGetParameter = offers;
}

std::optional<std::string> ScriptedRtspServer::DefaultAnswer(const RtspRequest& request)
{
    // Works on a copy so the lock is released here: the SETUP branch locks m_mutex again, and
    // std::mutex is not recursive.
    Answers answers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        answers = m_answers;
    }
    if (request.method == "OPTIONS") {
        return std::string("RTSP/1.0 200 OK\r\nPublic: OPTIONS, DESCRIBE, SETUP, PLAY, TEARDOWN") +
               (answers.offersGetParameter ? ", GET_PARAMETER" : "") + "\r\n\r\n";
    }
    if (request.method == "DESCRIBE") {
        // The slash after Url() makes the base end in /live/, so track1 resolves to /live/track1
        // instead of replacing the last path part.
        return "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\nContent-Base: " + Url() +
               "/\r\nContent-Length: " + std::to_string(answers.sdp.size()) + "\r\n\r\n" +
               answers.sdp;
    }
    if (request.method == "SETUP") {
        // The client's transport is echoed. Without client_port, as in an interleaved request, it
        // goes back unchanged and no UDP sockets are opened.
        std::string transport = request.Header("transport");
        const auto cp = transport.find("client_port=");
        if (cp != std::string::npos) {
            UdpPair pair;
            // 12 is the length of "client_port=", and atoi stops at the dash: 5000-5001 gives
            // 5000.
            pair.clientPort = std::atoi(transport.c_str() + cp + 12);
            // RTCP must sit on the port right after RTP, but the system only chooses the first
            // one. When the next port is taken, the RTP socket is given up and another pair is
            // tried, up to 20 times.
            for (int attempt = 0; attempt < 20 && pair.rtcpFd < 0; ++attempt) {
                pair.rtpFd = BindUdp(0);
                pair.serverPort = LocalPort(pair.rtpFd);
                pair.rtcpFd = BindUdp(pair.serverPort + 1);
                if (pair.rtcpFd < 0) {
                    close(pair.rtpFd);
                }
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // The position in this list is the setupIndex of SendUdp, so interleaved SETUPs do
                // not count towards it.
                m_udp.push_back(pair);
            }
            transport += ";server_port=" + std::to_string(pair.serverPort) + "-" +
                         std::to_string(pair.serverPort + 1);
        }
        std::string session = "Session: 12345678";
        if (answers.sessionTimeout > 0) {
            // A timeout of 60 gives "Session: 12345678;timeout=60".
            session += ";timeout=" + std::to_string(answers.sessionTimeout);
        }
        return "RTSP/1.0 200 OK\r\nTransport: " + transport + "\r\n" + session + "\r\n\r\n";
    }
    if (request.method == "PLAY") {
        return std::string("RTSP/1.0 200 OK\r\nRange: npt=0.000-\r\nScale: 1.0\r\n\r\n");
    }
    // Any other method, such as TEARDOWN or GET_PARAMETER, gets a bare 200.
    return std::string("RTSP/1.0 200 OK\r\n\r\n");
}

// A second client stays in the listen backlog until HandleConnection returns for the first.
void ScriptedRtspServer::Serve()
{
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The 50 ms limit lets the loop look at m_stop even when nobody connects.
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        const int fd = accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        {
            // From here on SendAll, and with it SendInterleaved on a test's thread, can reach this
            // client.
            std::lock_guard<std::mutex> lock(m_sendMutex);
            m_clientFd = fd;
        }
        HandleConnection(fd);
        {
            // Cleared before the close, so no sender can write to a descriptor that is closed or
            // already reused for something else.
            std::lock_guard<std::mutex> lock(m_sendMutex);
            m_clientFd = -1;
        }
        close(fd);
    }
}

// TCP keeps no message boundaries, so bytes gather in buffer until a whole request or packet is
// there. Returns when the client closes, the receive fails or m_stop is set.
void ScriptedRtspServer::HandleConnection(int fd)
{
    std::string buffer;
    while (!m_stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) {
            continue;
        }
        char chunk[4096];
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n <= 0) {
            return;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // One receive may bring several messages, so everything complete is handled before the
        // next poll; each break means more bytes are needed.
        for (;;) {
            // Receiver reports come interleaved: keep them for the tests.
            if (!buffer.empty() && buffer[0] == '$') {
                if (buffer.size() < 4) {
                    break;
                }
                // Big-endian length: 01 2C gives 300. The casts keep bytes above 0x7F from turning
                // negative.
                const size_t len =
                    (static_cast<uint8_t>(buffer[2]) << 8) | static_cast<uint8_t>(buffer[3]);
                if (buffer.size() < 4 + len) {
                    break;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Keeps the channel and the payload, without the four framing bytes.
                    m_clientPackets.emplace_back(
                        static_cast<uint8_t>(buffer[1]),
                        std::vector<uint8_t>(buffer.begin() + 4, buffer.begin() + 4 + len));
                }
                buffer.erase(0, 4 + len);
                continue;
            }
            const auto end = buffer.find("\r\n\r\n");
            if (end == std::string::npos) {
                break;
            }
            std::istringstream lines(buffer.substr(0, end));
            // Lowering the case keeps offsets the same, so a position found in the lowered copy is
            // valid in buffer. 15 is the length of "content-length:", and strtoul skips the space
            // after it.
            const auto lengthAt = Lower(buffer.substr(0, end)).find("content-length:");
            const size_t bodyLen = lengthAt == std::string::npos
                                       ? 0
                                       : std::strtoul(buffer.c_str() + lengthAt + 15, nullptr, 10);
            // Nothing has been removed yet, so the request is simply parsed again from its start
            // once the rest of the body arrives.
            if (buffer.size() < end + 4 + bodyLen) {
                break;
            }
            // lines holds its own copy of the head, so the buffer can be cut now. The body is
            // dropped with it and is not recorded.
            buffer.erase(0, end + 4 + bodyLen);
            RtspRequest request;
            std::string version;
            lines >> request.method >> request.url >> version;
            std::string line;
            // Consumes the line end left after the version, so the loop starts at the first
            // header.
            std::getline(lines, line);
            while (std::getline(lines, line)) {
                // Splits at the first colon only, which keeps values containing colons, such as
                // URLs, whole.
                const auto colon = line.find(':');
                if (colon == std::string::npos) {
                    continue;
                }
                std::string value = line.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) {
                    value.pop_back();
                }
                // If a header is repeated, the last value wins.
                request.headers[Lower(line.substr(0, colon))] = value;
            }
            request.at = std::chrono::steady_clock::now();
            // The script is called through a copy after the lock is released: DefaultAnswer and
            // the accessors lock m_mutex themselves and would deadlock otherwise.
            Script script;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Recorded before the answer is sent, so a client that has its answer can rely on
                // the request being in Requests().
                m_requests.push_back(request);
                script = m_script;
            }
            m_changed.notify_all();
            const auto answer = script(request);
            // No answer leaves the connection open and goes on with the next message.
            if (answer) {
                // Insert the CSeq after the status line.
                std::string text = *answer;
                // Script text needs at least a status line ending in CRLF for the CSeq to land in
                // the right place.
                const auto eol = text.find("\r\n");
                text.insert(eol + 2, "CSeq: " + request.Header("cseq") + "\r\n");
                SendAll(text);
            }
        }
    }
}

// Holds the lock until all bytes are out, so a media frame from a test cannot land in the middle
// of an answer. Returns false without a client or on a failed send, which may come after part of
// the bytes has gone.
bool ScriptedRtspServer::SendAll(const std::string& bytes)
{
    std::lock_guard<std::mutex> lock(m_sendMutex);
    if (m_clientFd < 0) {
        return false;
    }
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process. A send may take fewer bytes than asked, hence the loop.
        const ssize_t n = send(m_clientFd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// Returns a copy, since the server thread may append at any time.
std::vector<RtspRequest> ScriptedRtspServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::pair<int, std::vector<uint8_t>>> ScriptedRtspServer::ClientPackets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_clientPackets;
}

std::vector<std::string> ScriptedRtspServer::Methods() const
{
    std::vector<std::string> methods;
    for (const auto& r : Requests()) {
        methods.push_back(r.method);
    }
    return methods;
}

int ScriptedRtspServer::Count(const std::string& method) const
{
    const auto methods = Methods();
    return static_cast<int>(std::count(methods.begin(), methods.end(), method));
}

bool ScriptedRtspServer::WaitFor(const std::string& method, int count,
                                 std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is tested before waiting, so requests that came earlier count too: waiting for
    // 2 PLAY after one was recorded needs just one more.
    return m_changed.wait_for(lock, timeout, [&] {
        return std::count_if(m_requests.begin(), m_requests.end(),
                             [&](const RtspRequest& r) { return r.method == method; }) >= count;
    });
}

bool ScriptedRtspServer::SendInterleaved(int channel, const std::vector<uint8_t>& packet)
{
    // The length field has 16 bits, so a packet may have at most 65535 bytes. 300 bytes are
    // announced as 01 2C.
    std::string frame = {'$', static_cast<char>(channel), static_cast<char>(packet.size() >> 8),
                         static_cast<char>(packet.size() & 0xFF)};
    frame.append(packet.begin(), packet.end());
    return SendAll(frame);
}

// Returns false while the setupIndex-th UDP SETUP has not been answered. True means the system
// took the whole datagram, not that the client received it.
bool ScriptedRtspServer::SendUdp(size_t setupIndex, bool rtcp, const std::vector<uint8_t>& packet,
                                 bool fromForeignPort)
{
    UdpPair pair;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (setupIndex >= m_udp.size()) {
            return false;
        }
        pair = m_udp[setupIndex];
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // RTCP goes to the port after the client's RTP port, matching the pair on the server side.
    to.sin_port = htons(static_cast<uint16_t>(pair.clientPort + (rtcp ? 1 : 0)));
    const int fd = fromForeignPort ? m_foreignFd : (rtcp ? pair.rtcpFd : pair.rtpFd);
    return sendto(fd, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof(to)) == static_cast<ssize_t>(packet.size());
}

}  // namespace testpeer
