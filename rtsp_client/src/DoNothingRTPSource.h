// The RTP source of one subsession that hands on whole packets: it checks version and payload type,
// reorders through ReorderingPacketBuffer and delivers one packet per frame request of its sink.
// Fed by the subsession's RtpReceiver; runs on the session's loop thread. A packet that arrives in
// order while its sink waits goes straight from the receive buffer into the sink's buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "ReorderingPacketBuffer.h"
#include "rtspcore/EventLoop.h"

namespace gorvik {

class DoNothingRTPSource {
public:
    // frameSize: bytes delivered; droppedSize: the size of a packet that did not fit the request
    // and was dropped whole (frameSize is then 0).
    using AfterGettingFunc = void (*)(void* clientData, unsigned frameSize, unsigned droppedSize);

    DoNothingRTPSource(rtspcore::EventLoop& loop, int rtpPayloadFormat,
                       ReorderingPacketBuffer::Clock clock = nullptr);
    ~DoNothingRTPSource();

    void doGetNextFrame(uint8_t* to, unsigned maxSize, AfterGettingFunc afterGetting,
                        void* clientData);
    void stopGettingFrames();
    void setPacketReorderingThresholdTime(unsigned microseconds);
    // The packet reader: one RTP packet as received.
    void OnPacket(const uint8_t* data, size_t size);

private:
    void doGetNextFrame1();
    // Copies one packet of the pending request into its buffer, or notes it dropped.
    void TakePacket(const uint8_t* data, size_t size, bool packetLossPreceded);
    void Deliver();

    rtspcore::EventLoop& m_loop;
    int m_payloadFormat;
    ReorderingPacketBuffer m_buffer;
    ReorderingPacketBuffer::Clock m_clock;
    bool m_haveLastSsrc = false;
    uint32_t m_lastReceivedSsrc = 0;
    bool m_needDelivery = false;
    uint8_t* m_to = nullptr;
    unsigned m_maxSize = 0;
    uint8_t* m_savedTo = nullptr;
    unsigned m_savedMaxSize = 0;
    unsigned m_frameSize = 0;
    unsigned m_droppedSize = 0;
    AfterGettingFunc m_afterGetting = nullptr;
    void* m_clientData = nullptr;
    rtspcore::EventLoop::TaskToken m_deliveryTask = 0;
};

}  // namespace gorvik
