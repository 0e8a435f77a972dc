// RFC 3640 AAC-hbr packetisation: one raw AAC frame per packet behind a single 16-bit AU header
// (13-bit size, 3-bit index 0); a frame too large for one packet is fragmented, each fragment
// carrying the whole frame's size and the last one the marker bit. A frame fed with its ADTS header
// goes without it (unless the config keeps it): the mode carries raw access units, and the stream's
// configuration travels in the session description instead (GetAudioConfig), as the headers agree
// on it; frames wait until they do, and a frame whose header disagrees with the rest is dropped.
#pragma once

#include <cstddef>
#include <cstdint>

#include "aac/AacConfigAgreement.h"
#include "media/rtp/RtpPacker.h"

namespace media {

class AacRtpPacker : public RtpPacker {
public:
    explicit AacRtpPacker(const RtpPackerConfig& config)
        : RtpPacker(config), m_keepAdts(config.keepAdts)
    {
    }
    bool Feed(const AccessUnit& unit) override;
    std::vector<uint8_t> GetAudioConfig() const override { return m_agreement.Config(); }

private:
    // Packs one frame of `size` bytes; false when it cannot travel.
    bool Pack(const uint8_t* frame, std::size_t size, uint32_t timestamp);

    bool m_keepAdts;
    AacConfigAgreement m_agreement;
};

}  // namespace media
