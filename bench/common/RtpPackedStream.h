#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct RtpPacket {
    std::vector<uint8_t> bytes;
    uint32_t timeMs;
};

// A program stream file packed into RTP packets of at most 1440 bytes by the transform, once, so
// that a benchmark can replay the same packets to every server it compares.
struct RtpPackedStream {
    std::vector<RtpPacket> packets;
    // The transform's 40-byte media header and its parameter-set packet, as they came out first.
    std::vector<uint8_t> header;
    std::vector<uint8_t> params;

    // Packs the H.264 program stream at `path`; false when the transform cannot be made or gives
    // no video packet.
    bool Pack(const std::string& path);
};

// Writes the sequence number and the time stamp into a packet's fixed RTP header, for a replay
// that loops the stream and must look like one endless stream to the receivers.
void Restamp(std::vector<uint8_t>& packet, uint16_t sequence, uint32_t timestamp);

// The time stamp in a packet's fixed RTP header.
uint32_t RtpTimestamp(const std::vector<uint8_t>& packet);

}  // namespace bench
