// Drives one transform as a host would and collects what its callback delivers.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Morvex.h"
#include "media/MediaHeader.h"

namespace morvextest {

struct Delivered {
    uint16_t packetType;
    uint16_t frameType;
    uint32_t timeStamp;
    uint16_t frameStart;
    std::vector<uint8_t> data;
};

class Collector {
public:
    static int OnPacket(MorvexDetailData* data, void* user)
    {
        auto* self = static_cast<Collector*>(user);
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_packets.push_back({data->packetType, data->frameType, data->timeStamp,
                                   data->frameStart,
                                   std::vector<uint8_t>(data->data, data->data + data->length)});
        return 0;
    }
    std::vector<Delivered> Packets()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_packets;
    }
    int CountFrames(uint16_t packetType)
    {
        int count = 0;
        for (const Delivered& packet : Packets())
            count += packet.packetType == packetType && packet.frameStart == 1 ? 1 : 0;
        return count;
    }

private:
    std::mutex m_lock;
    std::vector<Delivered> m_packets;
};

inline MediaHeader MakeHeader(uint16_t systemFormat)
{
    return MediaHeader(MAGIC_MEDIA_HEADER, MEDIA_HEADER_VERSION, 0, systemFormat, VIDEO_H264, 0, 0,
                       0, 0, 0);
}

// A transform of `header`'s stream to `target` whose output goes to `collector`; nullptr when it
// cannot be made.
void* CreateTransform(const MediaHeader& header, int target, Collector& collector);
std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
// The first line that a command prints.
std::string CommandOutput(const std::string& command);
// How many video frames ffprobe decodes from a file.
int FfprobeVideoFrames(const std::string& path);

}  // namespace morvextest
