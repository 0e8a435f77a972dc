/*
 * Turns incoming RTP packets into answers to single frame requests. A request records the sink's
 * buffer and sets m_needDelivery; an arriving packet either answers it directly or goes through
 * the reordering buffer, from which doGetNextFrame1 takes what is ready. Both paths copy through
 * TakePacket and finish in Deliver, whose callback may at once make the next request. Stopping
 * cancels a scheduled delivery and empties the buffer.
 */
#include "DoNothingRTPSource.h"

#include <cstring>

#include "rtspcore/BigEndian.h"

namespace gorvik {

namespace {

timeval WallClock()
{
    timeval now{};
    gettimeofday(&now, nullptr);
    return now;
}

}  // namespace

// The buffer gets its copy of clock before m_clock moves from it, because m_buffer is declared
// first.
DoNothingRTPSource::DoNothingRTPSource(rtspcore::EventLoop& loop, int rtpPayloadFormat,
                                       ReorderingPacketBuffer::Clock clock)
    : m_loop(loop),
      m_payloadFormat(rtpPayloadFormat),
      m_buffer(std::make_unique<BufferedPacketFactory>(), clock),
      m_clock(clock ? std::move(clock) : ReorderingPacketBuffer::Clock(&WallClock))
{
}

DoNothingRTPSource::~DoNothingRTPSource()
{
    stopGettingFrames();
}

void DoNothingRTPSource::setPacketReorderingThresholdTime(unsigned microseconds)
{
    m_buffer.setThresholdTime(microseconds);
}

void DoNothingRTPSource::doGetNextFrame(uint8_t* to, unsigned maxSize,
                                        AfterGettingFunc afterGetting, void* clientData)
{
    m_to = m_savedTo = to;
    m_maxSize = m_savedMaxSize = maxSize;
    m_afterGetting = afterGetting;
    m_clientData = clientData;
    m_frameSize = 0;
    m_droppedSize = 0;
    m_needDelivery = true;
    doGetNextFrame1();
}

// The scheduled delivery captures this, so it has to be cancelled before the source goes. Clearing
// m_haveLastSsrc makes the next packet start a new sequence.
void DoNothingRTPSource::stopGettingFrames()
{
    m_loop.UnscheduleDelayedTask(m_deliveryTask);
    m_buffer.reset();
    m_needDelivery = false;
    m_afterGetting = nullptr;
    m_clientData = nullptr;
    m_haveLastSsrc = false;
}

void DoNothingRTPSource::OnPacket(const uint8_t* data, size_t size)
{
    if (size < 12) {
        return;
    }
    // The first word holds version, marker, payload type and sequence number: 0x80E00001 gives
    // version 2, marker set, type 96, sequence 1.
    const uint32_t header = rtspcore::ReadBig32(data);
    const auto payloadType = static_cast<uint8_t>((header >> 16) & 0x7F);
    if ((header >> 30) != 2 || (payloadType != m_payloadFormat &&
                                payloadType != ReorderingPacketBuffer::kBypassPayloadType)) {
        return;
    }
    if (size > BufferedPacket::kCapacity) {
        // Larger than any packet we hand on: never delivered in pieces.
        if (m_needDelivery && m_afterGetting) {
            m_droppedSize = static_cast<unsigned>(size);
            Deliver();
        }
        return;
    }
    const uint32_t ssrc = rtspcore::ReadBig32(data + 8);
    // Another sender numbers its packets independently, so the order kept for the previous one
    // can't be applied to it.
    if (!m_haveLastSsrc || ssrc != m_lastReceivedSsrc) {
        m_haveLastSsrc = true;
        m_lastReceivedSsrc = ssrc;
        m_buffer.resetHaveSeenFirstPacket();
    }
    const auto seqNo = static_cast<uint16_t>(header & 0xFFFF);
    bool packetLossPreceded = false;
    if (m_needDelivery && m_buffer.takeInOrder(seqNo, payloadType, packetLossPreceded)) {
        m_needDelivery = false;
        TakePacket(data, size, packetLossPreceded);
        Deliver();
        return;
    }
    BufferedPacket* packet = m_buffer.getFreePacket();
    // Fill can't refuse here: sizes above kCapacity have already returned.
    packet->Fill(data, size);
    packet->seqNo = seqNo;
    packet->rtpTimestamp = rtspcore::ReadBig32(data + 4);
    packet->marker = ((header >> 23) & 1) != 0;
    packet->payloadType = payloadType;
    packet->timeReceived = m_clock();
    if (!m_buffer.storePacket(packet)) {
        m_buffer.freePacket(packet);
    }
    doGetNextFrame1();
}

void DoNothingRTPSource::doGetNextFrame1()
{
    while (m_needDelivery) {
        bool packetLossPreceded = false;
        BufferedPacket* packet = m_buffer.getNextCompletedPacket(packetLossPreceded);
        if (packet == nullptr) {
            return;
        }
        m_needDelivery = false;
        TakePacket(packet->Data(), packet->Size(), packetLossPreceded);
        ++packet->useCount;
        // The bytes are already in the sink's buffer, so the packet can go back before the
        // callback runs and perhaps asks for another.
        m_buffer.releaseUsedPacket(packet);
        if (m_buffer.isEmpty()) {
            Deliver();
        } else {
            // Delivering from a task keeps a queue of packets from nesting one delivery in another.
            m_deliveryTask = m_loop.ScheduleDelayedTask(0, [this] {
                m_deliveryTask = 0;
                Deliver();
            });
        }
    }
}

void DoNothingRTPSource::TakePacket(const uint8_t* data, size_t size, bool packetLossPreceded)
{
    // After a loss the request starts again at its original buffer, size and zero length.
    if (packetLossPreceded) {
        m_to = m_savedTo;
        m_maxSize = m_savedMaxSize;
        m_frameSize = 0;
    }
    if (size <= m_maxSize) {
        std::memcpy(m_to, data, size);
        m_frameSize += static_cast<unsigned>(size);
    } else {
        // A cut RTP packet is corrupt for every depacketiser: drop it whole and say so.
        m_droppedSize = static_cast<unsigned>(size);
    }
}

// The flag is cleared before the callback, not after: a sink that asks again from inside it sets
// the flag anew, and clearing it later would lose that request.
void DoNothingRTPSource::Deliver()
{
    m_needDelivery = false;
    if (m_afterGetting != nullptr) {
        m_afterGetting(m_clientData, m_frameSize, m_droppedSize);
    }
}

}  // namespace gorvik
