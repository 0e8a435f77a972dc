// One received RTP packet waiting in the reordering buffer, whole (header included), with what the
// buffer orders by. Made by BufferedPacketFactory, owned by ReorderingPacketBuffer.
#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>

namespace gorvik {

class BufferedPacket {
public:
    static constexpr size_t kCapacity = 10000;

    BufferedPacket() = default;
    BufferedPacket(const BufferedPacket&) = delete;
    BufferedPacket& operator=(const BufferedPacket&) = delete;

    // False (and nothing stored) when the packet is larger than the buffer.
    bool Fill(const uint8_t* data, size_t size);
    void Reset();
    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }

    uint16_t seqNo = 0;
    uint32_t rtpTimestamp = 0;
    bool marker = false;
    uint8_t payloadType = 0;
    bool isFirstPacket = false;
    timeval timeReceived{};
    unsigned useCount = 0;
    BufferedPacket* nextPacket = nullptr;

private:
    uint8_t m_data[kCapacity];
    size_t m_size = 0;
};

}  // namespace gorvik
