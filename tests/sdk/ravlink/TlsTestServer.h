// An https server on 127.0.0.1 for the tests, as a camera's keeps listening: a key and a
// self-signed certificate made for this object alone by the openssl program, made out to
// `subjectAltName`
// ("IP:127.0.0.1", "DNS:..."). It takes any number of connections, one at a time on its own thread.
// A completed handshake is relayed to a plain-HTTP server on `backendPort`, or answered with 404
// when there is none: a client that gets that far trusted the certificate.
#pragma once

#include <atomic>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;
struct ssl_st;

namespace testhttp {

class TlsTestServer {
public:
    explicit TlsTestServer(const std::string& subjectAltName, int backendPort = 0);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    // 0 when it could not listen.
    int Port() const { return m_port; }
    std::string Url(const std::string& path = "/cam.ts") const;
    // The certificate, as a file of trusted authorities lists it.
    const std::string& CertificateFile() const { return m_certificate; }

private:
    void Serve();
    void Answer(int fd);
    // Passes bytes both ways between the client's session and the backend until either ends.
    void Relay(ssl_st* ssl, int fd);

    std::string m_dir;
    std::string m_certificate;
    SSL_CTX* m_context = nullptr;
    int m_listenFd = -1;
    int m_port = 0;
    int m_backendPort = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The authorities the stream client trusts while the object lives: those of `file`, in place of
// the system's.
class TrustedAuthorities {
public:
    explicit TrustedAuthorities(const std::string& file);
    ~TrustedAuthorities();
    TrustedAuthorities(const TrustedAuthorities&) = delete;
    TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;
};

}  // namespace testhttp
