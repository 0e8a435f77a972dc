#include "CertificateRefusal.h"

#include <cstdarg>
#include <cstring>

extern "C" {
#include <libavutil/log.h>
}

#include "LibavLogLines.h"

namespace ravlink {

namespace {

// The flag of the watch on this thread, if any: libavformat logs a TLS handshake on the thread
// that opens.
thread_local bool* t_seen = nullptr;

// What the TLS layers log when verification fails: the GnuTLS layer's three reasons, OpenSSL's.
constexpr const char* kRefusalTexts[] = {
    "Unable to verify peer certificate",
    "Peer certificate failed verification",
    "The certificate's owner does not match hostname",
    "certificate verify failed",
};

void TakeLogLine(void* context, int level, const char* format, va_list arguments)
{
    if (t_seen != nullptr && level <= AV_LOG_ERROR) {
        va_list copy;
        va_copy(copy, arguments);
        char line[1024];
        int printPrefix = 0;
        av_log_format_line2(context, level, format, copy, line, sizeof line, &printPrefix);
        va_end(copy);
        if (CertificateRefusal::IsRefusal(line))
            *t_seen = true;
    }
    WriteLibavLine(context, level, format, arguments);
}

// Set while the program loads, so a program or test that sets its own callback later keeps it.
[[maybe_unused]] const bool g_installed = (av_log_set_callback(&TakeLogLine), true);

}  // namespace

CertificateRefusal::CertificateRefusal()
{
    t_seen = &m_seen;
}

CertificateRefusal::~CertificateRefusal()
{
    t_seen = nullptr;
}

bool CertificateRefusal::IsRefusal(const char* line)
{
    for (const char* text : kRefusalTexts) {
        if (std::strstr(line, text) != nullptr)
            return true;
    }
    return false;
}

}  // namespace ravlink
