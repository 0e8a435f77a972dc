// https sources whose certificate the machine refuses say so, whatever the host does with FFmpeg's
// log: against a local TLS server with a self-signed certificate made for the test.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "FreePort.h"
#include "LibavLogCapture.h"
#include "Ravlink.h"
#include "StreamRecorder.h"
#include "TlsTestServer.h"

using testhttp::StreamRecorder;
using testhttp::TlsTestServer;
using testhttp::TrustedAuthorities;

namespace {

constexpr int32_t kOpenBoundMs = 15000;

int32_t Open(const std::string& url)
{
    StreamRecorder recorder;
    const int32_t id = RVL_Create(url.c_str(), 0);
    RVL_SetTimeout(id, kOpenBoundMs);
    const int32_t result = RVL_Open(id, &StreamRecorder::OnData, &recorder);
    RVL_Destroy(id);
    return result;
}

}  // namespace

TEST(RavlinkHttps, RefusedCertificateIsToldApartFromOtherFailures)
{
    struct Case {
        const char* what;
        const char* certifiedName;  // empty: no server, the URL says where
        bool trusted;
        int32_t expected;
    };
    const Case cases[] = {
        {"self-signed, not trusted", "IP:127.0.0.1", false, RVL_ERR_CERTIFICATE},
        {"trusted, made out to another name", "DNS:camera.invalid", true, RVL_ERR_CERTIFICATE},
        // The handshake succeeds; the server's own answer decides.
        {"trusted", "IP:127.0.0.1", true, RVL_ERR_NOT_FOUND},
        {"nothing listens", "", false, RVL_ERR_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<TlsTestServer> server;
        const testenv::HeldTcpPort closed;
        std::string url = "https://127.0.0.1:" + std::to_string(closed.Port()) + "/cam.ts";
        std::optional<TrustedAuthorities> trust;
        if (*c.certifiedName != '\0') {
            server.emplace(c.certifiedName);
            ASSERT_GT(server->Port(), 0);
            url = server->Url();
            if (c.trusted)
                trust.emplace(server->CertificateFile());
        }
        EXPECT_EQ(Open(url), c.expected);
    }
    const int32_t unknownHost = Open("https://no-such-camera.invalid/cam.ts");
    EXPECT_NE(unknownHost, RVL_ERR_CERTIFICATE);
    EXPECT_NE(unknownHost, RVL_OK);
}

// A host that takes FFmpeg's log for itself keeps it, and still learns why its open failed.
TEST(RavlinkHttps, HostsOwnLogCallbackStaysAndTheReasonToo)
{
    TlsTestServer server("IP:127.0.0.1");
    ASSERT_GT(server.Port(), 0);
    const LibavLogCapture hostLog(AV_LOG_ERROR);
    EXPECT_EQ(Open(server.Url()), RVL_ERR_CERTIFICATE);
    EXPECT_FALSE(LibavLogCapture::Text().empty()) << "the host's callback got no line";
}
