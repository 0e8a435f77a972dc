/*
 * Serves bodies held in memory over plain HTTP, for clients on the loopback address. An accept
 * thread starts one thread per connection, and each reads a single request head, chooses the
 * status and body, and sends them through SendAll. The waits for connections and request bytes
 * poll in 50 ms steps and then look at m_stop again, which is how Stop gets the threads to finish
 * before it joins them.
 */
#include "TestHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testhttp {

namespace {

constexpr std::size_t kPiece = 1316;

// Packs three bytes into 24 bits and writes them as four 6-bit digits; one or two bytes left over
// are padded with '='. "Man" gives "TWFu", "Ma" gives "TWE=" and "M" gives "TQ==". The casts to
// unsigned char keep bytes above 127 from being sign-extended into the other digits.
std::string Base64(const std::string& text)
{
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < text.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                           (static_cast<unsigned char>(text[i + 1]) << 8) |
                           static_cast<unsigned char>(text[i + 2]);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
    }
    if (i + 1 == text.size()) {
        const unsigned v = static_cast<unsigned char>(text[i]) << 16;
        out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == text.size()) {
        const unsigned v = (static_cast<unsigned char>(text[i]) << 16) |
                           (static_cast<unsigned char>(text[i + 1]) << 8);
        out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
    }
    return out;
}

// The port in the zeroed address stays 0, so the system picks a free one and getsockname reads it
// back. Test servers running side by side therefore do not compete for a fixed port.
int Listen(uint16_t* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("test server cannot listen");
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

TestHttpServer::TestHttpServer(Options options)
    : m_options(std::move(options)), m_files(m_options.files)
{
    // Listening starts before the thread does, so Port and Url hold as soon as the constructor
    // returns, and an early client waits in the backlog.
    m_listenFd = Listen(&m_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

TestHttpServer::~TestHttpServer()
{
    Stop();
}

std::string TestHttpServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void TestHttpServer::Stop()
{
    // Only the first call does the work. The destructor calls Stop again after an explicit one,
    // and joining a thread twice would throw.
    if (m_stop.exchange(true))
        return;
    // The acceptor goes first: once it has ended, nothing polls m_listenFd or adds to
    // m_connections.
    m_acceptor.join();
    close(m_listenFd);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::thread& connection : m_connections)
        connection.join();
}

std::map<std::string, std::string> TestHttpServer::ReadFolder(const std::string& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields an empty map, not an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        files["/" + entry.path().filename().string()] = body.str();
    }
    return files;
}

void TestHttpServer::SetFile(const std::string& path, std::string body)
{
    std::lock_guard<std::mutex> lock(m_filesMutex);
    m_files[path] = std::move(body);
}

void TestHttpServer::AcceptLoop()
{
    while (!m_stop) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back([this, fd] {
            Serve(fd);
            close(fd);
        });
    }
}

void TestHttpServer::Serve(int fd)
{
    std::string request;
    char buffer[2048];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{fd, POLLIN, 0};
        if (m_stop)
            return;
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    // The count before the increment numbers requests from 0: with answeredRequests at 2, requests
    // 0 and 1 are answered and the third is held.
    const int number = m_requests++;
    if (m_options.answeredRequests >= 0 && number >= m_options.answeredRequests)
        return HoldSilently();

    std::istringstream firstLine(request);
    std::string method, path;
    firstLine >> method >> path;
    std::string status = "200 OK", extra, body;
    std::unique_lock<std::mutex> files(m_filesMutex);
    // The query is not part of the key: "/a.ts?x=1" looks up "/a.ts". The body is copied under the
    // lock, so a SetFile during a slow send does not change the answer under way.
    const auto file = m_files.find(path.substr(0, path.find('?')));
    const bool found = file != m_files.end();
    if (found)
        body = file->second;
    files.unlock();
    // Checked ahead of the 404, so a missing path without the right credentials still gets 401.
    if (!m_options.basicAuth.empty() &&
        request.find("Authorization: Basic " + Base64(m_options.basicAuth) + "\r\n") ==
            std::string::npos) {
        status = "401 Unauthorized";
        extra = "WWW-Authenticate: Basic realm=\"test\"\r\n";
        body.clear();
    } else if (!found) {
        status = "404 Not Found";
    }
    // Taken from the whole body, even for HEAD or when cutBodyAt shortens what is sent. A body of
    // 5000 bytes cut at 2000 declares 5000, then sends pieces of 1316 and 684.
    const std::string length = m_options.undeclaredLength
                                   ? std::string()
                                   : "Content-Length: " + std::to_string(body.size()) + "\r\n";
    const std::string head =
        "HTTP/1.1 " + status + "\r\n" + extra + length + "Connection: close\r\n\r\n";
    if (!SendAll(fd, head.data(), head.size()) || method == "HEAD")
        return;
    const std::size_t end = m_options.cutBodyAt != 0 && m_options.cutBodyAt < body.size()
                                ? m_options.cutBodyAt
                                : body.size();
    auto due = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < end && !m_stop; at += kPiece) {
        if (!SendAll(fd, body.data() + at, std::min(kPiece, end - at)))
            return;
        due += m_options.chunkPause;
        if (m_options.chunkPause.count() > 0)
            std::this_thread::sleep_until(due);
    }
    // Holds only when the cut really shortened the body; a cut at or past its end closes the
    // connection normally.
    if (m_options.holdAtCut && end < body.size())
        HoldSilently();
}

bool TestHttpServer::SendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0 && !m_stop) {
        const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
        // MSG_NOSIGNAL turns a peer that has gone into an error return; otherwise SIGPIPE could
        // end the whole test process. A send may also take only part of the bytes, hence the loop.
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return size == 0;
}

// The connection stays open meanwhile, because its thread closes the socket only after Serve
// returns.
void TestHttpServer::HoldSilently()
{
    while (!m_stop)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace testhttp
