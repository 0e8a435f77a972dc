// What H.264 (RFC 6184) and H.265 (RFC 7798) depacketisation share: single NAL unit packets,
// aggregation packets with 16-bit sizes, fragmentation units with S/E bits, and collecting the
// NAL units of one time stamp into an access unit. The codec classes supply the header syntax.
#pragma once

#include <vector>

#include "media/rtp/RtpUnpacker.h"

namespace media {

class NalRtpUnpacker : public RtpUnpacker {
protected:
    struct NalSyntax {
        std::size_t headerSize;    // bytes of the NAL unit header (and of the payload header)
        unsigned aggregationType;  // STAP-A / AP
        unsigned fragmentType;     // FU-A / FU
        unsigned fuTypeMask;       // the type bits of the FU header
    };

    explicit NalRtpUnpacker(const NalSyntax& syntax) : m_syntax(syntax) {}

    virtual unsigned NalType(const uint8_t* header) const = 0;
    virtual bool IsKeyNal(unsigned type) const = 0;
    virtual bool IsSingleNalType(unsigned type) const = 0;
    // The header of the unit that a fragment carries, from the payload header and the FU type.
    virtual void RebuildHeader(const uint8_t* payloadHeader, unsigned type, uint8_t* out) const = 0;

private:
    bool OnPacket(const RtpPacket& packet, bool lostBefore) override;
    void OnFlush() override;

    bool UnpackSingle(const RtpPacket& packet);
    bool UnpackAggregate(const RtpPacket& packet);
    bool UnpackFragment(const RtpPacket& packet);
    bool AppendNal(const RtpPacket& packet, const uint8_t* nal, std::size_t size);
    void CompleteUnit();

    const NalSyntax m_syntax;
    AccessUnit m_unit;
    bool m_haveUnit = false;
    bool m_damaged = false;
    std::vector<uint8_t> m_fragment;  // the NAL unit being rebuilt from fragments
    bool m_inFragment = false;
};

}  // namespace media
