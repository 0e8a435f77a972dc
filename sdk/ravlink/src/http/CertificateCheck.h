// Tells whether an https server's certificate is one this machine refuses, after an open of its URL
// failed: libavformat reports a refused certificate only as an I/O error. A handshake of our own to
// the same host and port verifies the certificate against the same trust as the open (the system's
// authorities, or those of the file SSL_CERT_FILE names) and the name in the URL. Runs on the
// opening thread, within the open's bound; sets no process-wide state.
#pragma once

#include <string>

namespace ravlink {

class Watchdog;

class CertificateCheck {
public:
    // Whether `url` is https and its server completes no verified handshake because of its
    // certificate (untrusted, expired, made out to another name). False when the server cannot be
    // reached, answers no TLS, or the watchdog stops or expires first.
    static bool Refuses(const std::string& url, const Watchdog& watchdog);
};

}  // namespace ravlink
