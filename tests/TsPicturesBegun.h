// Counts the pictures that transport stream bytes begin: the packets that start a PES packet of a
// video stream id (0xE0 to 0xEF), on whatever PID. For tests that measure how far a layer's output
// lags behind its input.
#pragma once

#include <cstddef>
#include <cstdint>

inline int TsPicturesBegun(const uint8_t* data, std::size_t size)
{
    constexpr std::size_t kPacket = 188;
    int count = 0;
    for (std::size_t at = 0; at + kPacket <= size; at += kPacket) {
        const uint8_t* packet = data + at;
        const bool startsPayload = packet[0] == 0x47 && (packet[1] & 0x40) != 0;
        if (!startsPayload || (packet[3] & 0x10) == 0)
            continue;
        const std::size_t payload = (packet[3] & 0x20) != 0 ? 5 + std::size_t{packet[4]} : 4;
        if (payload + 4 > kPacket)
            continue;
        const uint8_t* pes = packet + payload;
        count += pes[0] == 0 && pes[1] == 0 && pes[2] == 1 && (pes[3] & 0xF0) == 0xE0 ? 1 : 0;
    }
    return count;
}
