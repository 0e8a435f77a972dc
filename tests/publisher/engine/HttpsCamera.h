// A camera's https stream: ffmpeg serves one transport-stream file at real time to the first
// client that connects, under a key and a self-signed certificate made for this object alone (no
// key is kept anywhere). The certificate is made out to `subjectAltName` ("IP:127.0.0.1" for the
// address the URL names, "DNS:..." for another name).
#pragma once

#include <QTemporaryDir>

#include <sys/types.h>

#include <string>

namespace enginetest {

class HttpsCamera {
public:
    HttpsCamera(const std::string& file, const std::string& subjectAltName);
    ~HttpsCamera();
    HttpsCamera(const HttpsCamera&) = delete;
    HttpsCamera& operator=(const HttpsCamera&) = delete;

    // Whether ffmpeg listens for its client.
    bool Listening() const { return m_listening; }
    std::string Url() const;
    // The certificate, as a file of trusted authorities lists it.
    std::string CertificateFile() const;

private:
    QTemporaryDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_listening = false;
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

}  // namespace enginetest
