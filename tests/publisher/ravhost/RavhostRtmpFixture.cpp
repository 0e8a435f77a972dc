/*
 * Drives and observes the server from a test's side: raw RTMP clients, a tally of sent bytes,
 * captured log text and process memory figures. A raw client goes through the handshake, then the
 * play commands, then a read loop that turns chunks into messages and keeps the video ones. The
 * tally and the log capture work by putting their own function in the server's sender or log sink,
 * so each sees only what passes after it is made. Both guard their data with a lock, as the writer
 * and the test may be on different threads.
 */
#include "RavhostRtmpFixture.h"

#include <cerrno>
#include <fstream>
#include <mutex>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "GstreamerFrames.h"
#include "RtmpClientKit.h"
#include "rtmp/RtmpChunkReader.h"
#include "rtmp/RtmpMessage.h"
#include "util/RVH_Log.h"

namespace ravhosttest {

namespace {
std::mutex g_logLock;
std::string g_log;
// A single slot, filled when a LogCapture is made and put back when it goes, so captures must not
// overlap.
pelliton::RVH_LogSink g_previousSink = nullptr;

void CaptureLine(int, const char* text)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    g_log += text;
    g_log += '\n';
}
}  // namespace

RVH_PUBLISH RavhostRtmp::Publish(const TestStream& stream, const std::string& name)
{
    RVH_PUBLISH publish = StartedPublish(RVH_PUBLISH_RTMP, stream, name);
    EXPECT_NE(nullptr, publish);
    return publish;
}

std::size_t RavhostRtmp::Players(const std::string& name)
{
    return ravhost::RavhostServer::Instance().RtmpPlayerCount(name);
}

int RavhostRtmp::GstreamerFrames(const std::string& url, const std::string& element)
{
    // rtmpsrc takes its options after the URL.
    const std::string location = element == "rtmpsrc" ? url + " live=1" : url;
    return testnet::GstreamerFrames(
        element + " location='" + location + "' ! flvdemux name=d d.video ! h264parse ! avdec_h264",
        60);
}

bool RavhostRtmp::Handshake(testnet::LoopbackClient& client)
{
    // The client's closing 1536 bytes of the handshake are not sent here: a caller that goes on
    // must send them before any chunk.
    return client.connected() && client.Send(ClientHello()) &&
           client.Receive(kHelloReply, kReadBoundMs).size() == kHelloReply;
}

bool RavhostRtmp::StartPlaying(testnet::LoopbackClient& client, const std::string& name)
{
    std::vector<uint8_t> rest(1536, 0);
    const std::vector<uint8_t> commands = PlayCommands(name, "");
    rest.insert(rest.end(), commands.begin(), commands.end());
    return Handshake(client) && client.Send(rest);
}

// Ends when a read brings nothing, or when `each` returns false; the picture it refused is still
// in the result.
std::vector<VideoTag> RavhostRtmp::ReadPictures(testnet::LoopbackClient& client,
                                                const std::function<bool(const VideoTag&)>& each)
{
    // Key pictures of a camera at high rates pass a megabyte.
    ravhost::RtmpChunkReader reader(4 << 20, 8 << 20);
    std::vector<VideoTag> tags;
    for (;;) {
        const std::string bytes = client.ReceiveSome(1 << 16, kReadBoundMs);
        if (bytes.empty())
            return tags;
        reader.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        ravhost::RtmpMessage message;
        while (reader.Next(message) == ravhost::RtmpChunkReader::MESSAGE) {
            const std::vector<uint8_t>& payload = message.payload;
            // Must take effect before the next message is read, since later chunks are cut at the
            // new size: 00 00 10 00 gives 4096.
            if (message.type == ravhost::RTMP_SET_CHUNK_SIZE && payload.size() >= 4)
                reader.SetChunkSize(static_cast<uint32_t>(payload[0] << 24 | payload[1] << 16 |
                                                          payload[2] << 8 | payload[3]));
            // A second byte of 1 marks coded pictures; the decoder configuration carries 0 and is
            // skipped. In the first byte, 0x17 is a key picture and 0x27 is not.
            if (message.type != ravhost::RTMP_VIDEO || payload.size() < 2 || payload[1] != 1)
                continue;
            tags.push_back({message.timestamp, payload[0] >> 4 == 1, payload.size()});
            if (each && !each(tags.back()))
                return tags;
        }
    }
}

void RavhostRtmp::SetLimits(const ravhost::RtmpLimits& limits)
{
    ravhost::RavhostServer::Instance().SetRtmpLimits(limits);
}

SentToPeers::SentToPeers()
{
    ravhost::RavhostServer::Instance().SetRtmpSender(
        [tally = m_tally](int fd, const msghdr& message) {
            const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
            // getpeername may overwrite errno, and whoever called the sender must see the error of
            // sendmsg.
            const int error = errno;
            sockaddr_in peer{};
            socklen_t length = sizeof peer;
            if (sent > 0 && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) {
                std::lock_guard<std::mutex> guard(tally->lock);
                tally->bytes[ntohs(peer.sin_port)] += static_cast<std::size_t>(sent);
            }
            errno = error;
            return sent;
        });
}

std::size_t SentToPeers::To(int peerPort) const
{
    std::lock_guard<std::mutex> guard(m_tally->lock);
    const auto found = m_tally->bytes.find(peerPort);
    return found == m_tally->bytes.end() ? 0 : found->second;
}

LogCapture::LogCapture()
{
    // Drops text left by an earlier capture.
    Take();
    g_previousSink = pelliton::RVH_SetLogSink(&CaptureLine);
}

LogCapture::~LogCapture()
{
    pelliton::RVH_SetLogSink(g_previousSink);
}

std::string LogCapture::Take()
{
    std::lock_guard<std::mutex> guard(g_logLock);
    std::string taken;
    taken.swap(g_log);
    return taken;
}

// Leaves the text in place, unlike Take. `text` must not be empty, or the search would never
// advance.
int LogCapture::Count(const std::string& text)
{
    std::lock_guard<std::mutex> guard(g_logLock);
    int count = 0;
    for (std::size_t at = g_log.find(text); at != std::string::npos;
         at = g_log.find(text, at + text.size()))
        ++count;
    return count;
}

long ProcessStatusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a field from matching a longer name; "VmRSS:  1234 kB" gives 1234.
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

}  // namespace ravhosttest
