// Builders of RTP packets and synthetic access units for the packetisation tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "media/rtp/AccessUnit.h"
#include "media/rtp/RtpPacket.h"

namespace rtptest {

inline std::vector<uint8_t> Packet(uint16_t sequence, uint32_t timestamp, bool marker,
                                   const std::vector<uint8_t>& payload, uint8_t payloadType = 96)
{
    std::vector<uint8_t> packet;
    media::AppendRtpHeader(packet, payloadType, marker, sequence, timestamp, 0x11223344);
    packet.insert(packet.end(), payload.begin(), payload.end());
    return packet;
}

// A NAL unit: the header bytes, then `size` pseudo-random bytes that hold no zero (so no start
// code can appear inside).
inline std::vector<uint8_t> Nal(std::vector<uint8_t> header, std::size_t size, uint32_t seed)
{
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < size; ++i)
        header.push_back(static_cast<uint8_t>(1 + random() % 255));
    return header;
}

inline media::AccessUnit Unit(const std::vector<std::vector<uint8_t>>& nals, uint32_t timestamp,
                              bool keyFrame)
{
    media::AccessUnit unit;
    for (const auto& nal : nals) {
        unit.data.insert(unit.data.end(), {0, 0, 0, 1});
        unit.data.insert(unit.data.end(), nal.begin(), nal.end());
    }
    unit.timestamp = timestamp;
    unit.keyFrame = keyFrame;
    return unit;
}

}  // namespace rtptest
