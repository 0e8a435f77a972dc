/*
 * Ends TLS on a loopback port and handles the decrypted bytes behind it. The constructor makes the
 * key and certificate, loads them into the SSL context, and starts the thread only once the socket
 * listens. That thread takes one connection at a time through Answer, which hands it to Relay when
 * there is a backend port. TrustedAuthorities is the client's side: it names the certificate file
 * to trust through the environment.
 */
#include "TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include <openssl/ssl.h>

namespace testhttp {

namespace {

int ConnectToLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

TlsTestServer::TlsTestServer(const std::string& subjectAltName, int backendPort)
    : m_backendPort(backendPort)
{
    // A writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/tlsserverXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return;
    m_dir = dir;
    m_certificate = m_dir + "/certificate.pem";
    const std::string key = m_dir + "/key.pem";
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=camera -addext subjectAltName=" +
        subjectAltName + " -keyout '" + key + "' -out '" + m_certificate + "' 2>/dev/null";
    m_context = SSL_CTX_new(TLS_server_method());
    // Any failure from here on returns with m_port still 0 and no thread running; the destructor
    // copes with such a half-built object.
    if (std::system(command.c_str()) != 0 || m_context == nullptr ||
        SSL_CTX_use_certificate_file(m_context, m_certificate.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(m_context, key.c_str(), SSL_FILETYPE_PEM) != 1)
        return;
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(m_listenFd, 8) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
}

TlsTestServer::~TlsTestServer()
{
    m_stop = true;
    // Joined before the socket and context are released, since the thread uses both.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listenFd >= 0)
        close(m_listenFd);
    SSL_CTX_free(m_context);
    if (!m_dir.empty())
        std::system(("rm -rf '" + m_dir + "'").c_str());
}

std::string TlsTestServer::Url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + path;
}

void TlsTestServer::Serve()
{
    // A client that gives up mid-handshake must not end the test: the TLS library writes with
    // write(), which raises SIGPIPE on a closed connection in the thread that writes.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        if (poll(&p, 1, 50) != 1)
            continue;
        const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // A client that stalls the handshake holds the server ten seconds at most: long against a
        // loaded machine's pauses.
        const timeval bound{10, 0};
        // These limits stay on the socket after the handshake, so they also bound single reads and
        // writes in Relay.
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
        Answer(fd);
        close(fd);
    }
}

// Has three outcomes: a finished handshake with a backend is relayed, one without gets a 404 after
// its first read, and a failed handshake gets no HTTP answer. The descriptor remains Serve's to
// close.
void TlsTestServer::Answer(int fd)
{
    SSL* ssl = SSL_new(m_context);
    if (ssl != nullptr && SSL_set_fd(ssl, fd) == 1 && SSL_accept(ssl) == 1 && m_backendPort > 0) {
        Relay(ssl, fd);
    } else if (ssl != nullptr && SSL_is_init_finished(ssl)) {
        char request[4096];
        if (SSL_read(ssl, request, sizeof request) > 0) {
            static const char kAnswer[] =
                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            SSL_write(ssl, kAnswer, sizeof kAnswer - 1);
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}

void TlsTestServer::Relay(SSL* ssl, int fd)
{
    const int backend = ConnectToLoopback(m_backendPort);
    char buffer[16384];
    while (backend >= 0 && !m_stop) {
        pollfd p[2] = {{fd, POLLIN, 0}, {backend, POLLIN, 0}};
        // Bytes already decrypted inside the SSL object are invisible to poll. Without the
        // SSL_pending test they could sit there until the client sent more, while the client waits
        // for an answer.
        if (SSL_pending(ssl) == 0 && poll(p, 2, 50) <= 0)
            continue;
        if (SSL_pending(ssl) > 0 || p[0].revents != 0) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            if (n <= 0 || send(backend, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                break;
        }
        // Any event counts, not just POLLIN: on a hang-up recv returns the remaining bytes, then
        // 0, which ends the relay.
        if (p[1].revents != 0) {
            const ssize_t n = recv(backend, buffer, sizeof buffer, 0);
            if (n <= 0 || SSL_write(ssl, buffer, static_cast<int>(n)) != n)
                break;
        }
    }
    if (backend >= 0)
        close(backend);
    // Sends the TLS closing alert, so the client can tell an orderly end from a connection cut
    // short.
    SSL_shutdown(ssl);
}

// OpenSSL takes its default authorities file from this variable, so the object must exist before
// the client loads those defaults. The setting covers the whole process and is removed on
// destruction, so two such objects must not overlap.
TrustedAuthorities::TrustedAuthorities(const std::string& file)
{
    setenv("SSL_CERT_FILE", file.c_str(), 1);
}

TrustedAuthorities::~TrustedAuthorities()
{
    unsetenv("SSL_CERT_FILE");
}

}  // namespace testhttp
