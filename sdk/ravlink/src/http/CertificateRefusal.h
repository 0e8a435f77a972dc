// Whether the TLS layer refused the server's certificate during an open on this thread.
// libavformat reports a refused certificate only as an I/O error, with the reason in a log line;
// while a watch lives, the lines its thread logs are looked at (every line still reaches
// libavformat's own output). A program that sets its own libavformat log callback ends the
// watching: the refusal is then reported as any other failure to connect.
#pragma once

namespace ravlink {

class CertificateRefusal {
public:
    CertificateRefusal();
    ~CertificateRefusal();
    CertificateRefusal(const CertificateRefusal&) = delete;
    CertificateRefusal& operator=(const CertificateRefusal&) = delete;

    // Whether a line logged on this thread since the watch began refused a certificate.
    bool Seen() const { return m_seen; }

    // Whether a formatted log line is the TLS layer's refusal of the peer's certificate.
    static bool IsRefusal(const char* line);

private:
    bool m_seen = false;
};

}  // namespace ravlink
