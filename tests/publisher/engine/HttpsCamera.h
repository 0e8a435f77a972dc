// A camera's https stream: ffmpeg serves one transport-stream file at real time to the first
// client whose handshake completes, behind a TLS server that keeps listening as a camera's does,
// under a key and a self-signed certificate made for this object alone (no key is kept anywhere).
// The certificate is made out to `subjectAltName` ("IP:127.0.0.1" for the address the URL names,
// "DNS:..." for another name).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "TlsTestServer.h"

namespace enginetest {

class HttpsCamera {
public:
    HttpsCamera(const std::string& file, const std::string& subjectAltName);
    ~HttpsCamera();
    HttpsCamera(const HttpsCamera&) = delete;
    HttpsCamera& operator=(const HttpsCamera&) = delete;

    // Whether the camera listens for its clients.
    bool Listening() const { return m_listening; }
    std::string Url() const;
    // The certificate, as a file of trusted authorities lists it.
    std::string CertificateFile() const;

private:
    pid_t m_pid = -1;
    bool m_listening = false;
    std::unique_ptr<testhttp::TlsTestServer> m_tls;
};

using testhttp::TrustedAuthorities;

}  // namespace enginetest
