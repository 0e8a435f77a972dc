// RFC 3640 AAC-hbr packetisation: one raw AAC frame per packet behind a single 16-bit AU header
// (13-bit size, 3-bit index 0); a frame too large for one packet is fragmented, each fragment
// carrying the whole frame's size and the last one the marker bit. A frame fed with its ADTS header
// goes without it (unless the config keeps it): the mode carries raw access units, and the stream's
// configuration travels in the session description instead (GetAudioConfig).
#pragma once

#include "media/rtp/RtpPacker.h"

namespace media {

class AacRtpPacker : public RtpPacker {
public:
    explicit AacRtpPacker(const RtpPackerConfig& config)
        : RtpPacker(config), m_keepAdts(config.keepAdts)
    {
    }
    bool Feed(const AccessUnit& unit) override;
    std::vector<uint8_t> GetAudioConfig() const override { return m_config; }

private:
    bool m_keepAdts;
    std::vector<uint8_t> m_config;
};

}  // namespace media
