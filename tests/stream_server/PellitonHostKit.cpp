/*
 * Gives the tests a blocking HTTP client for the server on loopback and the shortest way to a
 * running HLS publish. StartedHlsPublish takes a slot from creation to accepting media, and
 * FeedFile and FeedBytes then push into it. Failures come back as values, status 0 or slot -1, for
 * the test to assert on.
 */
#include "PellitonHostKit.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LoopbackClient.h"

namespace pellitonhost {

namespace {
// The reply ends where the server closes the connection; the bound only ends a wait for a server
// that never does. Generous: a segment of tens of megabytes takes seconds under a sanitizer on a
// loaded machine.
constexpr int kReplyBoundMs = 60000;
}  // namespace

// Status 0 with empty head and body means no usable answer: the request could not be sent, or what
// came had no blank line ending the headers. Tests rely on that 0 to see that nothing listens.
HttpReply HttpAsk(int port, const std::string& method, const std::string& path,
                  const std::string& extraHeaders)
{
    testnet::LoopbackClient client(port);
    HttpReply reply;
    if (!client.Send(method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                     extraHeaders + "\r\n"))
        return reply;
    const std::string raw = client.Receive(64 * 1024 * 1024, kReplyBoundMs);
    const std::size_t headEnd = raw.find("\r\n\r\n");
    if (headEnd == std::string::npos || raw.size() < 12)
        return reply;
    // In "HTTP/1.1 404 ..." the version and a space fill offsets 0 to 8, so the code is the three
    // characters from 9; hence the minimum of 12 above.
    reply.status = std::stoi(raw.substr(9, 3));
    reply.head = raw.substr(0, headEnd);
    reply.body = raw.substr(headEnd + 4);
    return reply;
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

int32_t StartedHlsPublish(const std::string& name, uint32_t segmentSeconds,
                          const MediaHeader& header)
{
    const PelPublishInfo info = PublishInfo(header, name);
    const int32_t slot = HLS_RVH_CreatePublish(&info);
    const HlsPublishParam param{1, segmentSeconds};
    // The order matters: parameters go in before the start, and a slot takes data only once
    // started. The 40 bytes pushed last are the media header, ahead of any stream bytes.
    if (slot < 0 || HLS_RVH_SetPublishParam(slot, 0, &param, sizeof param) != PEL_OK ||
        HLS_RVH_StartPublish(slot) != PEL_OK || HLS_RVH_InputData(slot, 0, &header, 40) != PEL_OK)
        return -1;
    return slot;
}

void FeedFile(int32_t slot, const std::string& path)
{
    FeedBytes(slot, ReadFile(path));
}

void FeedBytes(int32_t slot, const std::vector<uint8_t>& bytes)
{
    constexpr std::size_t kChunk = 16 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kChunk) {
        // The last chunk is cut to what remains: 40000 bytes go as 16384, 16384 and 7232.
        const std::size_t size = std::min(kChunk, bytes.size() - at);
        HLS_RVH_InputData(slot, 0, bytes.data() + at, static_cast<int32_t>(size));
    }
}

}  // namespace pellitonhost
