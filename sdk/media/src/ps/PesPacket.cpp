#include "media/ps/PesPacket.h"

namespace media {
namespace {

constexpr std::size_t PES_FIXED_SIZE = 9;  // start code, length, two flag bytes, header length

// A 33-bit time stamp in the 5-byte form of 2.4.3.7.
int64_t ReadTimestamp(const uint8_t* p)
{
    return (static_cast<int64_t>(p[0] & 0x0E) << 29) | (static_cast<int64_t>(p[1]) << 22) |
           (static_cast<int64_t>(p[2] & 0xFE) << 14) | (static_cast<int64_t>(p[3]) << 7) |
           (p[4] >> 1);
}

}  // namespace

bool ReadPesPacket(const uint8_t* data, std::size_t size, PesPacket& out)
{
    if (data == nullptr || size < PES_FIXED_SIZE || data[0] != 0 || data[1] != 0 || data[2] != 1)
        return false;
    if ((data[6] & 0xC0) != 0x80)  // not the MPEG-2 header syntax
        return false;
    const std::size_t payloadAt = PES_FIXED_SIZE + data[8];
    const unsigned flags = data[7] >> 6;
    const std::size_t stampBytes = flags == 3 ? 10 : flags == 2 ? 5 : 0;
    if (payloadAt > size || PES_FIXED_SIZE + stampBytes > payloadAt || flags == 1)
        return false;
    PesPacket packet;
    packet.streamId = data[3];
    if (flags & 2)
        packet.pts = ReadTimestamp(data + PES_FIXED_SIZE);
    if (flags == 3)
        packet.dts = ReadTimestamp(data + PES_FIXED_SIZE + 5);
    packet.payload = data + payloadAt;
    packet.payloadSize = size - payloadAt;
    out = packet;
    return true;
}

}  // namespace media
