// Publishes a program stream file through the server's C interface as the publisher does: packed
// into RTP by the transform once, then pushed in real time, looped with growing sequence numbers
// and time stamps, until killed. Usage: rtmp_fanout_host <file.ps> <rtmp port> <stream name>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Morvex.h"
#include "Ravhost.h"
#include "media/MediaHeader.h"
#include "util/RVH_Log.h"

namespace {

struct Packet {
    std::vector<uint8_t> bytes;
    uint32_t timeMs;
};

struct Packed {
    std::mutex lock;
    std::vector<Packet> packets;
    std::vector<uint8_t> header;
};

int OnPacket(MorvexDetailData* data, void* user)
{
    auto* packed = static_cast<Packed*>(user);
    std::lock_guard<std::mutex> guard(packed->lock);
    if (data->packetType == MORVEX_PACKET_HEADER && packed->header.empty())
        packed->header.assign(data->data, data->data + data->length);
    else if (data->packetType == MORVEX_PACKET_VIDEO)
        packed->packets.push_back({{data->data, data->data + data->length}, data->timeStamp});
    return 0;
}

bool Pack(const std::string& path, Packed& packed)
{
    const MediaHeader header(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                             VIDEO_H264, 0, 0, 0, 0, 0);
    MorvexCreateParam param{&header, 40, MORVEX_TARGET_RTP, 1440, {}};
    void* handle = nullptr;
    if (MORVEX_Create(&handle, &param) != MORVEX_OK)
        return false;
    MORVEX_RegisterDetailDataCallBack(handle, &OnPacket, &packed);
    MORVEX_Start(handle, 0, 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    MORVEX_InputData(handle, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    // The transform delivers on its own thread: done when a pause brings nothing new.
    std::size_t seen = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::lock_guard<std::mutex> guard(packed.lock);
        if (packed.packets.size() == seen)
            break;
        seen = packed.packets.size();
    }
    MORVEX_Stop(handle);
    MORVEX_Release(handle);
    return !packed.packets.empty() && packed.header.size() == 40;
}

void Put16(std::vector<uint8_t>& packet, std::size_t at, uint16_t value)
{
    packet[at] = static_cast<uint8_t>(value >> 8);
    packet[at + 1] = static_cast<uint8_t>(value);
}

void Put32(std::vector<uint8_t>& packet, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        packet[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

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
    Packed packed;
    if (!Pack(argv[1], packed)) {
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

    const std::vector<Packet>& packets = packed.packets;
    const uint32_t loopMs = packets.back().timeMs + 40;
    const auto start = std::chrono::steady_clock::now();
    uint16_t sequence = 0;
    for (uint32_t loop = 0;; ++loop) {
        for (Packet packet : packets) {
            const uint32_t timeMs = loop * loopMs + packet.timeMs;
            std::this_thread::sleep_until(start + std::chrono::milliseconds(timeMs));
            Put16(packet.bytes, 2, sequence++);
            Put32(packet.bytes, 4, timeMs * 90);
            RVH_InputData(publish, 0, packet.bytes.data(),
                          static_cast<int32_t>(packet.bytes.size()));
        }
    }
}
