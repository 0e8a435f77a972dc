// The RTMP tests' server: the three-protocol server of RavhostServerTest with helpers to publish a
// stream over RTMP, count its players, capture the server's log lines and drive a raw client
// through the handshake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "LoopbackClient.h"
#include "RavhostServerFixture.h"
#include "api/RavhostServer.h"
#include "rtmp/RtmpLimits.h"

namespace ravhosttest {

// How long a raw client waits for the server's bytes or its closing.
constexpr int kReadBoundMs = 30000;
// The server's S0, S1 and S2.
constexpr std::size_t kHelloReply = 1 + 2 * 1536;

// A video message as a player received it.
struct VideoTag {
    uint32_t timestamp;
    bool key;
    std::size_t size;
};

class RavhostRtmp : public RavhostServerTest {
public:
    // Handshake, then C2 and the commands up to play of the stream `name`.
    static bool StartPlaying(testnet::LoopbackClient& client, const std::string& name);
    // Reads the player's messages until the server ends the stream, nothing comes for
    // kReadBoundMs or `each` returns false: its pictures (not the decoder configuration), each
    // handed to `each` as it comes.
    static std::vector<VideoTag> ReadPictures(
        testnet::LoopbackClient& client,
        const std::function<bool(const VideoTag&)>& each = nullptr);

protected:
    // Creates, describes and starts an RTMP publish of `stream` under `name`.
    RVH_PUBLISH Publish(const TestStream& stream, const std::string& name);
    static std::size_t Players(const std::string& name);
    // Video frames that GStreamer decodes through an RTMP source element ("rtmpsrc",
    // "rtmp2src"); -1 when the pipeline failed.
    static int GstreamerFrames(const std::string& url, const std::string& element = "rtmpsrc");
    // Connects, sends C0 and C1, reads S0 to S2: the client is ready for C2 and chunks.
    static bool Handshake(testnet::LoopbackClient& client);

    static void SetLimits(const ravhost::RtmpLimits& limits);
};

// The server's log lines from Start until Take or the end of the capture.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // The lines logged so far, taken out of the capture.
    std::string Take();
    // How many lines so far hold `text`.
    int Count(const std::string& text);
};

// What the server's loop hands to the kernel for each connection, by the peer's port, from the
// moment the object is made: the server sends through it until the server goes.
class SentToPeers {
public:
    SentToPeers();
    std::size_t To(int peerPort) const;

private:
    struct Tally {
        mutable std::mutex lock;
        std::map<int, std::size_t> bytes;
    };
    std::shared_ptr<Tally> m_tally = std::make_shared<Tally>();
};

// A field of /proc/self/status in KiB (VmRSS, VmHWM); -1 when it cannot be read.
long ProcessStatusKiB(const std::string& field);

}  // namespace ravhosttest
