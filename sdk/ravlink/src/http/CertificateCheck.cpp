#include "CertificateCheck.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "Watchdog.h"

namespace ravlink {

namespace {

constexpr int kHttpsPort = 443;
// The watchdog is looked at this often while the handshake waits.
constexpr int kSliceMs = 50;

struct Endpoint {
    std::string host;  // without the brackets of an IPv6 literal
    int port = 0;
};

bool HttpsEndpoint(const std::string& url, Endpoint& endpoint)
{
    char scheme[16];
    char host[256];
    char path[8];
    int port = -1;
    av_url_split(scheme, sizeof scheme, nullptr, 0, host, sizeof host, &port, path, sizeof path,
                 url.c_str());
    if (std::strcmp(scheme, "https") != 0 || host[0] == '\0')
        return false;
    endpoint.host = host;
    endpoint.port = port > 0 ? port : kHttpsPort;
    return true;
}

bool IsAddressLiteral(const std::string& host)
{
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.c_str(), address) == 1 ||
           inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// Waits until `fd` is ready for `events`; false when the watchdog ends the wait first.
bool WaitFor(int fd, short events, const Watchdog& watchdog)
{
    while (!watchdog.Stopped() && !watchdog.Expired()) {
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, kSliceMs);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

// A connected non-blocking socket to the first address of `endpoint` that takes one, or -1.
int Connect(const Endpoint& endpoint, const Watchdog& watchdog)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(endpoint.host.c_str(), std::to_string(endpoint.port).c_str(), &hints, &found) !=
        0)
        return -1;
    int connected = -1;
    for (const addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
        const int fd =
            socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int error = connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            socklen_t length = sizeof(error);
            if (!WaitFor(fd, POLLOUT, watchdog) ||
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = ETIMEDOUT;
        }
        if (error == 0)
            connected = fd;
        else
            close(fd);
    }
    freeaddrinfo(found);
    return connected;
}

// The same trust as the open: the authorities of SSL_CERT_FILE when it names a file, else the
// system's.
bool TrustAsTheOpen(SSL_CTX* context)
{
    const char* trusted = std::getenv("SSL_CERT_FILE");
    if (trusted != nullptr && *trusted != '\0')
        return SSL_CTX_load_verify_locations(context, trusted, nullptr) == 1;
    return SSL_CTX_set_default_verify_paths(context) == 1;
}

// Names the host for the certificate check and, for a name, in the handshake (SNI).
bool NameTheHost(SSL* ssl, const std::string& host)
{
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    if (IsAddressLiteral(host))
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    return SSL_set_tlsext_host_name(ssl, host.c_str()) == 1 &&
           X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0) == 1;
}

// Sends what the handshake wrote. The socket is written with send and MSG_NOSIGNAL, never by the
// TLS library (whose write of a closed connection would raise SIGPIPE in the host).
bool Flush(BIO* written, int fd, const Watchdog& watchdog)
{
    char buffer[4096];
    int length = 0;
    while ((length = BIO_read(written, buffer, sizeof buffer)) > 0) {
        for (int sent = 0; sent < length;) {
            const ssize_t n =
                send(fd, buffer + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
            if (n > 0)
                sent += static_cast<int>(n);
            else if (n < 0 && (errno == EAGAIN || errno == EINTR) && WaitFor(fd, POLLOUT, watchdog))
                continue;
            else
                return false;
        }
    }
    return true;
}

// Hands the handshake what the server sent next; false at the connection's end.
bool Fill(BIO* read, int fd, const Watchdog& watchdog)
{
    char buffer[4096];
    if (!WaitFor(fd, POLLIN, watchdog))
        return false;
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    return n > 0 && BIO_write(read, buffer, static_cast<int>(n)) == n;
}

// Runs the handshake to its end over `fd`; whether the certificate was refused.
bool HandshakeRefused(SSL* ssl, int fd, const Watchdog& watchdog)
{
    for (;;) {
        const int result = SSL_connect(ssl);
        const bool sent = Flush(SSL_get_wbio(ssl), fd, watchdog);
        if (result == 1)
            return false;
        if (SSL_get_error(ssl, result) != SSL_ERROR_WANT_READ)
            return SSL_get_verify_result(ssl) != X509_V_OK;
        if (!sent || !Fill(SSL_get_rbio(ssl), fd, watchdog))
            return false;
    }
}

}  // namespace

bool CertificateCheck::Refuses(const std::string& url, const Watchdog& watchdog)
{
    Endpoint endpoint;
    if (!HttpsEndpoint(url, endpoint))
        return false;
    const int fd = Connect(endpoint, watchdog);
    if (fd < 0)
        return false;
    const std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(
        SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(nullptr, &SSL_free);
    bool refused = false;
    if (context && TrustAsTheOpen(context.get())) {
        SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
        ssl.reset(SSL_new(context.get()));
        BIO* read = BIO_new(BIO_s_mem());
        BIO* written = BIO_new(BIO_s_mem());
        if (ssl && read != nullptr && written != nullptr) {
            SSL_set_bio(ssl.get(), read, written);  // the session owns both now
            refused =
                NameTheHost(ssl.get(), endpoint.host) && HandshakeRefused(ssl.get(), fd, watchdog);
        } else {
            BIO_free(read);
            BIO_free(written);
        }
    }
    ssl.reset();
    close(fd);
    return refused;
}

}  // namespace ravlink
