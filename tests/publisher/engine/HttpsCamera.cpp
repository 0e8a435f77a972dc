#include "HttpsCamera.h"

#include <QtGlobal>

#include <chrono>
#include <thread>

#include "ChildProgram.h"
#include "FreePort.h"
#include "RunCommand.h"

namespace enginetest {

HttpsCamera::HttpsCamera(const std::string& file, const std::string& subjectAltName)
{
    if (!m_dir.isValid())
        return;
    const std::string key = m_dir.filePath("key.pem").toStdString();
    testnet::RunCommand(
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
        " -days 1 -subj /CN=camera -addext subjectAltName=" +
        subjectAltName + " -keyout '" + key + "' -out '" + CertificateFile() + "' 2>/dev/null");
    m_port = testenv::FreeTcpPort();
    m_pid = StartChild({"ffmpeg", "-nostdin", "-v", "error", "-re", "-i", file, "-c", "copy", "-f",
                        "mpegts", "-listen", "1", "-cert_file", CertificateFile(), "-key_file", key,
                        Url()});
    // Listening takes the port; a trial connection would be the one client it serves.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_pid > 0 && !m_listening && std::chrono::steady_clock::now() < deadline) {
        m_listening = !testenv::TcpPortIsFree(m_port);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

HttpsCamera::~HttpsCamera()
{
    EndChild(m_pid);
}

std::string HttpsCamera::Url() const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + "/cam.ts";
}

std::string HttpsCamera::CertificateFile() const
{
    return m_dir.filePath("certificate.pem").toStdString();
}

TrustedAuthorities::TrustedAuthorities(const std::string& file)
{
    qputenv("SSL_CERT_FILE", QByteArray::fromStdString(file));
}

TrustedAuthorities::~TrustedAuthorities()
{
    qunsetenv("SSL_CERT_FILE");
}

}  // namespace enginetest
