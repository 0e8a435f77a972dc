// Turns the RTP packets of one stream into access units. The caller feeds packets in sequence
// order (reordering is the caller's) and pulls whole units; one owner thread per instance.
// Make one with CreateRtpUnpacker (RtpCodecFactory.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "media/rtp/AccessUnit.h"
#include "media/rtp/RtpPacket.h"

namespace media {

class RtpUnpacker {
public:
    virtual ~RtpUnpacker() = default;

    // Takes one whole RTP packet. False when it is refused (not RTP, or a payload this codec's
    // packetisation does not allow); LastError() then says why and at which sequence number.
    // A refused or lost packet drops the unit it belonged to; later units come out intact.
    bool Feed(const uint8_t* packet, std::size_t size);
    // Moves the oldest complete unit into `unit`; false when none is ready.
    bool Pull(AccessUnit& unit);
    // Ends the stream: the unit still being collected is completed (when undamaged).
    void Flush();

    const std::string& LastError() const { return m_lastError; }
    // Units dropped because a packet of theirs was lost or refused.
    uint64_t DroppedUnits() const { return m_droppedUnits; }

protected:
    // One packet's payload; `lostBefore` is true when sequence numbers were skipped before it.
    // Returns false (after Refuse) to refuse the packet.
    virtual bool OnPacket(const RtpPacket& packet, bool lostBefore) = 0;
    virtual void OnFlush() = 0;

    void Emit(AccessUnit&& unit);
    // Emits the packet's whole payload as one unit of its time (audio formats without a header).
    void EmitPayload(const RtpPacket& packet);
    bool Refuse(const RtpPacket& packet, const char* why);
    void CountDropped() { ++m_droppedUnits; }

private:
    std::deque<AccessUnit> m_ready;
    std::string m_lastError;
    uint64_t m_droppedUnits = 0;
    bool m_haveSequence = false;
    uint16_t m_nextSequence = 0;
};

}  // namespace media
