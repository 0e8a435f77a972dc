// Publishes a program stream file through the server's C interface as the publisher does: packed
// into RTP by the transform once, then pushed in real time, looped with growing sequence numbers
// and time stamps, until killed. Usage: rtmp_fanout_host <file.ps> <rtmp port> <stream name>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Ravhost.h"
#include "RtpPackedStream.h"
#include "util/RVH_Log.h"

namespace {

// Standard output carries only "ready"; the server's warnings and errors go to standard error.
void QuietLog(int level, const char* text)
{
    if (level <= pelliton::RVH_LOG_WARNING)
        std::fprintf(stderr, "%s\n", text);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: rtmp_fanout_host <file.ps> <rtmp port> <stream name>\n");
        return 2;
    }
    pelliton::RVH_SetLogSink(&QuietLog);
    bench::RtpPackedStream packed;
    if (!packed.Pack(argv[1]) || packed.header.size() != 40) {
        std::fprintf(stderr, "rtmp_fanout_host: cannot pack %s\n", argv[1]);
        return 1;
    }
    RvhServerConfig config{};
    config.rtmpPort = std::atoi(argv[2]);
    config.bindAddress = 0x0100007Fu;  // 127.0.0.1 in network order
    if (RVH_Create(RVH_PUBLISH_RTMP, config) != RVH_OK || RVH_Start(1000) != RVH_OK)
        return 1;
    const std::string name = argv[3];
    const RvhPublishInfo info{
        RVH_PUBLISH_RTMP, 0, 40, packed.header.data(), static_cast<int32_t>(name.size()),
        name.c_str()};
    RVH_PUBLISH publish = RVH_CreatePublish(&info);
    RvhPublishParam param{};
    param.type = RVH_PUBLISH_RTMP;
    if (publish == nullptr || RVH_SetPublishParam(publish, &param) != RVH_OK ||
        RVH_StartPublish(publish) != RVH_OK)
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    const std::vector<bench::RtpPacket>& packets = packed.packets;
    const uint32_t loopMs = packets.back().timeMs + 40;
    const auto start = std::chrono::steady_clock::now();
    uint16_t sequence = 0;
    for (uint32_t loop = 0;; ++loop) {
        for (bench::RtpPacket packet : packets) {
            const uint32_t timeMs = loop * loopMs + packet.timeMs;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(timeMs));
            bench::Restamp(packet.bytes, sequence++, timeMs * 90);
            RVH_InputData(publish, 0, packet.bytes.data(),
                          static_cast<int32_t>(packet.bytes.size()));
        }
    }
}
