// The reason the plug-in gives beside the result code of a failed open: a port nothing listens on,
// a host name that does not resolve, a stream a live server (gst-rtsp-server) does not know. Any
// other failure gives no reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FreePort.h"
#include "GorvikHost.h"
#include "GstRtspPeerProcess.h"

using testpeer::GorvikHost;
using testpeer::GstRtspPeerProcess;

namespace {

const char kUser[] = "alice";
const char kPassword[] = "pa55word";

struct FailedOpen {
    const char* name;
    // The URL to open, given the live server and a port nothing listens on.
    std::string (*url)(const GstRtspPeerProcess& peer, int closedPort);
    int32_t code;
    const char* reason;  // null: no reason is given
};

std::string OtherPath(const GstRtspPeerProcess& peer, const std::string& credentials)
{
    std::string url = peer.Url(credentials);
    return url.substr(0, url.rfind('/')) + "/nosuch";
}

const FailedOpen kFailedOpens[] = {
    {"ClosedPort",
     [](const GstRtspPeerProcess&, int closedPort) {
         return "rtsp://127.0.0.1:" + std::to_string(closedPort) + "/stream";
     },
     GORVIK_ERR_CONNECT, GORVIK_OPEN_REFUSED},
    {"UnknownHost",
     [](const GstRtspPeerProcess&, int) { return std::string("rtsp://camera.invalid/stream"); },
     GORVIK_ERR_CONNECT, GORVIK_OPEN_UNKNOWN_HOST},
    {"UnknownStream",
     [](const GstRtspPeerProcess& peer, int) {
         return OtherPath(peer, std::string(kUser) + ":" + kPassword);
     },
     GORVIK_ERR_OTHER, GORVIK_OPEN_NOT_FOUND},
    {"WrongPassword",
     [](const GstRtspPeerProcess& peer, int) { return peer.Url(std::string(kUser) + ":wrong"); },
     GORVIK_ERR_NOT_AUTHORISED, nullptr},
};

class OpenFailureReasonTest : public ::testing::TestWithParam<FailedOpen> {};

}  // namespace

TEST_P(OpenFailureReasonTest, CodeStaysAndTheReasonComesOnceBeforeOpenReturns)
{
    GstRtspPeerProcess peer({"--seconds", "3", "--user", kUser, "--password", kPassword});
    ASSERT_GT(peer.Port(), 0);
    const testenv::HeldTcpPort closed;
    ASSERT_GT(closed.Port(), 0);
    GorvikHost host;
    ASSERT_TRUE(host.Loaded());
    const FailedOpen& failure = GetParam();
    auto stream = host.NewStream(failure.url(peer, closed.Port()), TRANSMIT_TCP, 3000);
    ASSERT_TRUE(stream);

    EXPECT_EQ(stream->Open(), failure.code);
    const std::vector<std::string> reasons = stream->OpenFailureTexts();
    if (failure.reason == nullptr) {
        EXPECT_TRUE(reasons.empty());
    } else {
        EXPECT_EQ(reasons, std::vector<std::string>{failure.reason});
    }
    EXPECT_EQ(stream->param.nClosed, 1);
    EXPECT_EQ(stream->Messages(), 0);  // no end message for a session that never ran
    EXPECT_EQ(stream->CallbacksAfterClose(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, OpenFailureReasonTest, ::testing::ValuesIn(kFailedOpens),
                         [](const ::testing::TestParamInfo<FailedOpen>& info) {
                             return std::string(info.param.name);
                         });
