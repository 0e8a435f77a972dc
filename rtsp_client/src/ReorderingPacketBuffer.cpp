/*
 * Queues RTP packets in a singly linked list by 16-bit sequence number and hands out the head once
 * its turn comes or it has waited too long. A caller fills a packet from getFreePacket, offers it
 * to storePacket, asks getNextCompletedPacket for the head and gives it back through
 * releaseUsedPacket, which moves the expected number on. takeInOrder replaces that round trip
 * while nothing is queued. One spare packet is kept for reuse, so a caller that holds one packet
 * at a time causes no allocation for each.
 */
#include "ReorderingPacketBuffer.h"

#include "GorvikLog.h"

namespace gorvik {

namespace {

timeval WallClock()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return now;
}

}  // namespace

ReorderingPacketBuffer::ReorderingPacketBuffer(std::unique_ptr<BufferedPacketFactory> factory,
                                               Clock clock)
    : m_factory(factory ? std::move(factory) : std::make_unique<BufferedPacketFactory>()),
      m_clock(clock ? std::move(clock) : Clock(&WallClock))
{
}

ReorderingPacketBuffer::~ReorderingPacketBuffer()
{
    reset();
}

void ReorderingPacketBuffer::Destroy(BufferedPacket* packet)
{
    delete packet;
}

// Serial-number arithmetic over 16 bits (RFC 1982): s1 comes before s2.
bool ReorderingPacketBuffer::SeqNumLT(uint16_t s1, uint16_t s2)
{
    // 65535 comes before 0: the difference is -65535, which is below -32768. 0 does not come
    // before 65535, as 65535 is not below 32768. Two numbers exactly 32768 apart precede each
    // other in neither direction.
    const int diff = static_cast<int>(s2) - static_cast<int>(s1);
    if (diff > 0) {
        return diff < 0x8000;
    }
    return diff < -0x8000;
}

// The caller must hand a packet that storePacket refused to freePacket rather than delete it: it
// may be the spare one, which m_savedPacket still points to.
BufferedPacket* ReorderingPacketBuffer::getFreePacket()
{
    if (m_savedPacket == nullptr) {
        m_savedPacket = m_factory->createNewPacket().release();
        m_savedPacketFree = true;
    }
    if (m_savedPacketFree) {
        m_savedPacketFree = false;
        return m_savedPacket;
    }
    return m_factory->createNewPacket().release();
}

bool ReorderingPacketBuffer::storePacket(BufferedPacket* packet)
{
    const uint16_t seq = packet->seqNo;
    const bool bypass = packet->payloadType == kBypassPayloadType;
    // The first ordered packet sets the starting number, so the check for late packets below
    // cannot refuse it. A bypass packet leaves the start open.
    if (!m_haveSeenFirstPacket && !bypass) {
        m_nextExpectedSeqNo = seq;
        packet->isFirstPacket = true;
        m_haveSeenFirstPacket = true;
    }
    // With 10 expected, 9 is refused: its turn has already been used or given up.
    if (SeqNumLT(seq, m_nextExpectedSeqNo) && !bypass) {
        GORVIK_LOG(2, "ReorderingPacketBuffer::storePacket",
                   "less seq packet pt[%d],seq[%d],expect[%d]", packet->payloadType, seq,
                   m_nextExpectedSeqNo);
        return false;
    }
    if (m_tailPacket == nullptr) {
        packet->nextPacket = nullptr;
        m_headPacket = m_tailPacket = packet;
        return true;
    }
    // A packet newer than the tail needs no walk through the list. A bypass packet is appended
    // whatever its number is.
    if (SeqNumLT(m_tailPacket->seqNo, seq) || bypass) {
        packet->nextPacket = nullptr;
        m_tailPacket->nextPacket = packet;
        m_tailPacket = packet;
        return true;
    }
    if (seq == m_tailPacket->seqNo) {
        GORVIK_LOG(2, "ReorderingPacketBuffer::storePacket",
                   "duplicate packet pt[%d],seq[%d],expect[%d]", packet->payloadType, seq,
                   m_nextExpectedSeqNo);
        return false;
    }
    BufferedPacket* before = nullptr;
    BufferedPacket* after = m_headPacket;
    // Finds the first queued packet that comes after the new one. With 5 and 8 queued, 7 stops at
    // 8 with before at 5 and is linked between them.
    while (after != nullptr) {
        if (SeqNumLT(seq, after->seqNo)) {
            break;
        }
        if (seq == after->seqNo) {
            GORVIK_LOG(2, "ReorderingPacketBuffer::storePacket",
                       "duplicate packet 2 pt[%d],seq[%d],expect[%d]", packet->payloadType, seq,
                       m_nextExpectedSeqNo);
            return false;
        }
        before = after;
        after = after->nextPacket;
    }
    packet->nextPacket = after;
    if (before == nullptr) {
        m_headPacket = packet;
    } else {
        before->nextPacket = packet;
    }
    if (after == nullptr) {
        m_tailPacket = packet;
    }
    return true;
}

BufferedPacket* ReorderingPacketBuffer::getNextCompletedPacket(bool& packetLossPreceded)
{
    if (m_headPacket == nullptr) {
        return nullptr;
    }
    // The head stays queued until releaseUsedPacket, so asking again before that returns the same
    // packet.
    if (m_headPacket->seqNo == m_nextExpectedSeqNo) {
        packetLossPreceded = m_headPacket->isFirstPacket;
        return m_headPacket;
    }
    if (m_headPacket->payloadType == kBypassPayloadType) {
        packetLossPreceded = false;
        return m_headPacket;
    }
    GORVIK_LOG(2, "ReorderingPacketBuffer::getNextCompletedPacket",
               "waiting packet pt[%d],seq[%d],expect[%d]", m_headPacket->payloadType,
               m_headPacket->seqNo, m_nextExpectedSeqNo);
    bool timeThresholdHasBeenExceeded = m_thresholdTime == 0;
    if (!timeThresholdHasBeenExceeded) {
        const timeval now = m_clock();
        const timeval& received = m_headPacket->timeReceived;
        // A clock that was set back makes the difference negative, and the cast turns it into a
        // huge wait: -1000000 becomes 4293967296. The head is then released at once instead of
        // being held until the clock catches up.
        const auto waited = static_cast<uint32_t>((now.tv_sec - received.tv_sec) * 1000000 +
                                                  (now.tv_usec - received.tv_usec));
        timeThresholdHasBeenExceeded = waited > m_thresholdTime;
    }
    if (!timeThresholdHasBeenExceeded) {
        return nullptr;
    }
    // Gives up the missing packets. With 10 expected and 12 at the head, 12 becomes the expected
    // number, releaseUsedPacket moves it to 13, and a late 10 or 11 is refused.
    m_nextExpectedSeqNo = m_headPacket->seqNo;
    GORVIK_LOG(2, "ReorderingPacketBuffer::getNextCompletedPacket",
               "drop packet pt[%d],seq[%d],expect[%d]", m_headPacket->payloadType,
               m_headPacket->seqNo, m_nextExpectedSeqNo);
    packetLossPreceded = true;
    return m_headPacket;
}

bool ReorderingPacketBuffer::takeInOrder(uint16_t seqNo, uint8_t payloadType,
                                         bool& packetLossPreceded)
{
    // Queued packets go out first, so even the expected number has to take the way through
    // storePacket here.
    if (m_headPacket != nullptr) {
        return false;
    }
    if (payloadType == kBypassPayloadType) {
        packetLossPreceded = false;
        return true;
    }
    if (!m_haveSeenFirstPacket) {
        m_haveSeenFirstPacket = true;
        packetLossPreceded = true;  // as for a first packet that was stored
    } else if (seqNo != m_nextExpectedSeqNo) {
        return false;
    } else {
        packetLossPreceded = false;
    }
    m_nextExpectedSeqNo = static_cast<uint16_t>(seqNo + 1);
    return true;
}

// The packet must be the current head, as returned by getNextCompletedPacket: the list is advanced
// from the head without looking at the argument.
void ReorderingPacketBuffer::releaseUsedPacket(BufferedPacket* packet)
{
    if (packet->payloadType != kBypassPayloadType) {
        ++m_nextExpectedSeqNo;  // wraps at 65536
    }
    m_headPacket = m_headPacket->nextPacket;
    if (m_headPacket == nullptr) {
        m_tailPacket = nullptr;
    }
    packet->nextPacket = nullptr;
    freePacket(packet);
}

void ReorderingPacketBuffer::freePacket(BufferedPacket* packet)
{
    if (packet == m_savedPacket) {
        m_savedPacketFree = true;
        packet->Reset();
    } else {
        Destroy(packet);
    }
}

void ReorderingPacketBuffer::reset()
{
    // A free spare packet is not in the list, so it is deleted here. One in use is deleted by the
    // walk if it is queued; if the caller still holds it, freePacket later deletes it like an
    // ordinary packet.
    if (m_savedPacketFree) {
        Destroy(m_savedPacket);
        m_savedPacket = nullptr;
    }
    BufferedPacket* packet = m_headPacket;
    while (packet != nullptr) {
        BufferedPacket* next = packet->nextPacket;
        if (packet == m_savedPacket) {
            m_savedPacket = nullptr;
        }
        Destroy(packet);
        packet = next;
    }
    m_haveSeenFirstPacket = false;
    m_headPacket = m_tailPacket = nullptr;
    m_savedPacket = nullptr;
    m_savedPacketFree = true;
}

}  // namespace gorvik
