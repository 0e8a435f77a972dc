// Reading the packets of an MPEG-2 program stream (ISO/IEC 13818-1 2.5.3, 2.4.3.6): how long the
// packet at a start code is, and what a PES packet carries. Pure functions over caller-owned
// bytes, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

// The ids after the 00 00 01 start codes of a program stream.
constexpr uint8_t PS_END_ID = 0xB9;
constexpr uint8_t PS_PACK_ID = 0xBA;
constexpr uint8_t PS_SYSTEM_HEADER_ID = 0xBB;
constexpr uint8_t PS_MAP_ID = 0xBC;
constexpr uint8_t PS_FIRST_AUDIO_ID = 0xC0;
constexpr uint8_t PS_LAST_AUDIO_ID = 0xDF;
constexpr uint8_t PS_FIRST_VIDEO_ID = 0xE0;

// The whole length of the packet starting at `p` with a start code; false when it is cut off.
bool PsPacketLength(const uint8_t* p, std::size_t size, std::size_t& length);

// The id of the packet that the end of a program stream cuts short, 0 when the stream ends on a
// packet boundary or when no packet structure is found. `tail` holds the stream's last bytes,
// starting anywhere: the packets are walked from a pack header in it.
uint8_t PsCutPacketId(const uint8_t* tail, std::size_t size);

struct PesPacket {
    uint8_t streamId = 0;
    int64_t pts = -1;                  // 90 kHz, 33 bits; -1 when absent
    int64_t dts = -1;                  // 90 kHz, 33 bits; -1 when absent
    const uint8_t* payload = nullptr;  // points into the read bytes
    std::size_t payloadSize = 0;
};

// Reads the PES packet (MPEG-2 header syntax) that starts at `data` and is `size` bytes long as
// PsPacketLength measured it. False when it is not one or its header runs past it.
bool ReadPesPacket(const uint8_t* data, std::size_t size, PesPacket& out);

}  // namespace media
