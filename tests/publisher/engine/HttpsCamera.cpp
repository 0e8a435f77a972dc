/*
 * Starts ffmpeg as a plain HTTP server on a local port, waits until that port is taken, and only
 * then puts the TLS server in front of it.
 */
#include "HttpsCamera.h"

#include <chrono>
#include <thread>

#include "ChildProgram.h"
#include "FreePort.h"

namespace enginetest {

HttpsCamera::HttpsCamera(const std::string& file, const std::string& subjectAltName)
{
    const int backend = testenv::FreeTcpPort();
    m_pid = StartChild({"ffmpeg", "-nostdin", "-v", "error", "-re", "-i", file, "-c", "copy", "-f",
                        "mpegts", "-listen", "1",
                        "http://127.0.0.1:" + std::to_string(backend) + "/cam.ts"});
    // Listening takes the port; a trial connection would be the one client it serves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool serving = false;
    // Without a child the wait is skipped; otherwise it polls every 20 ms for up to 30 s.
    while (m_pid > 0 && !serving && std::chrono::steady_clock::now() < deadline) {
        serving = !testenv::TcpPortIsFree(backend);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Leaves m_tls null and Listening() false, so Url() and CertificateFile(), which dereference
    // m_tls, must not be called.
    if (!serving)
        return;
    m_tls = std::make_unique<testhttp::TlsTestServer>(subjectAltName, backend);
    m_listening = m_tls->Port() > 0;
}

HttpsCamera::~HttpsCamera()
{
    // The TLS server relays to the child's port, so it goes before the child.
    m_tls.reset();
    EndChild(m_pid);
}

std::string HttpsCamera::Url() const
{
    return m_tls->Url("/cam.ts");
}

std::string HttpsCamera::CertificateFile() const
{
    return m_tls->CertificateFile();
}

}  // namespace enginetest
