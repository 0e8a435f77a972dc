// Puts the RTP packets of one subsession back into sequence order: late and duplicate packets are
// refused, a missing packet is waited for up to a threshold, payload type 112 bypasses ordering.
// Owned by DoNothingRTPSource; used on the session's loop thread only.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "BufferedPacket.h"
#include "BufferedPacketFactory.h"

namespace gorvik {

class ReorderingPacketBuffer {
public:
    static constexpr uint8_t kBypassPayloadType = 112;
    using Clock = std::function<timeval()>;

    // clock: the wall clock that ages a waiting packet (gettimeofday unless a test gives one).
    explicit ReorderingPacketBuffer(std::unique_ptr<BufferedPacketFactory> factory,
                                    Clock clock = nullptr);
    ~ReorderingPacketBuffer();
    ReorderingPacketBuffer(const ReorderingPacketBuffer&) = delete;
    ReorderingPacketBuffer& operator=(const ReorderingPacketBuffer&) = delete;

    BufferedPacket* getFreePacket();
    // Takes ownership when accepted; a refused packet stays the caller's to free.
    bool storePacket(BufferedPacket* packet);
    BufferedPacket* getNextCompletedPacket(bool& packetLossPreceded);
    // The common case without a copy into a buffered packet: when the buffer is empty and the
    // packet is the one expected next (or the first, or one that bypasses ordering), it is taken
    // as stored, handed out and released in one step; false leaves it to storePacket.
    bool takeInOrder(uint16_t seqNo, uint8_t payloadType, bool& packetLossPreceded);
    void releaseUsedPacket(BufferedPacket* packet);
    void freePacket(BufferedPacket* packet);
    void reset();
    void resetHaveSeenFirstPacket() { m_haveSeenFirstPacket = false; }
    bool isEmpty() const { return m_headPacket == nullptr; }
    void setThresholdTime(unsigned microseconds) { m_thresholdTime = microseconds; }

private:
    static bool SeqNumLT(uint16_t s1, uint16_t s2);
    void Destroy(BufferedPacket* packet);

    std::unique_ptr<BufferedPacketFactory> m_factory;
    Clock m_clock;
    unsigned m_thresholdTime = 100000;
    bool m_haveSeenFirstPacket = false;
    uint16_t m_nextExpectedSeqNo = 0;
    BufferedPacket* m_headPacket = nullptr;
    BufferedPacket* m_tailPacket = nullptr;
    BufferedPacket* m_savedPacket = nullptr;
    bool m_savedPacketFree = true;
};

}  // namespace gorvik
