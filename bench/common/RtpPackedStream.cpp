/*
 * Packs a program stream file into RTP packets held in memory and patches their headers for
 * replay. Pack hands the whole file to the transform in one call, OnPacket gathers the output
 * under the collector's lock, and Pack waits until the output dries up. Restamp and RtpTimestamp
 * then work on single packets and use the same byte order.
 */
#include "RtpPackedStream.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "Morvex.h"
#include "media/MediaHeader.h"

namespace bench {
namespace {

// The transform delivers on its own thread.
struct Collector {
    std::mutex lock;
    RtpPackedStream& stream;
};

// Copies the bytes into the stream. Every video packet is kept, but only the first non-empty
// header and parameter packet, so later repeats change nothing.
int OnPacket(MorvexDetailData* data, void* user)
{
    auto* collector = static_cast<Collector*>(user);
    std::lock_guard<std::mutex> guard(collector->lock);
    RtpPackedStream& stream = collector->stream;
    if (data->packetType == MORVEX_PACKET_VIDEO)
        stream.packets.push_back({{data->data, data->data + data->length}, data->timeStamp});
    else if (data->packetType == MORVEX_PACKET_HEADER && stream.header.empty())
        stream.header.assign(data->data, data->data + data->length);
    else if (data->packetType == MORVEX_PACKET_PARAMS && stream.params.empty())
        stream.params.assign(data->data, data->data + data->length);
    return 0;
}

}  // namespace

bool RtpPackedStream::Pack(const std::string& path)
{
    const MediaHeader mediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, SYSTEM_MPEG2_PS,
                                  VIDEO_H264, 0, 0, 0, 0, 0);
    MorvexCreateParam param{&mediaHeader, 40, MORVEX_TARGET_RTP, 1440, 0, {}};
    void* handle = nullptr;
    if (MORVEX_Create(&handle, &param) != MORVEX_OK)
        return false;
    // Lives on this stack frame while the callback holds its address, so the transform is stopped
    // and released before the function returns.
    Collector collector{{}, *this};
    MORVEX_RegisterDetailDataCallBack(handle, &OnPacket, &collector);
    MORVEX_Start(handle, 0, 0);
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    MORVEX_InputData(handle, 0, bytes.data(), static_cast<int32_t>(bytes.size()));
    // Done when a pause brings nothing new.
    std::size_t seen = 0;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Taken only after the sleep, so that the callback can append packets during the pause.
        std::lock_guard<std::mutex> guard(collector.lock);
        if (packets.size() == seen)
            break;
        seen = packets.size();
    }
    MORVEX_Stop(handle);
    MORVEX_Release(handle);
    return !packets.empty();
}

// Stores both values with the high byte first: sequence 0x1234 becomes 0x12, 0x34. The packet must
// hold at least 8 bytes.
void Restamp(std::vector<uint8_t>& packet, uint16_t sequence, uint32_t timestamp)
{
    packet[2] = static_cast<uint8_t>(sequence >> 8);
    packet[3] = static_cast<uint8_t>(sequence);
    for (std::size_t i = 0; i < 4; ++i)
        packet[4 + i] = static_cast<uint8_t>(timestamp >> (24 - 8 * i));
}

uint32_t RtpTimestamp(const std::vector<uint8_t>& packet)
{
    // The casts come before the shifts because a uint8_t is promoted to a signed int, where a byte
    // of 0x80 or more shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(packet[4]) << 24 | static_cast<uint32_t>(packet[5]) << 16 |
           static_cast<uint32_t>(packet[6]) << 8 | packet[7];
}

}  // namespace bench
