// Decides an ADTS stream's AudioSpecificConfig from headers that agree with each other, so that one
// damaged header (a wrong rate, no channels, another object type) neither describes the stream nor
// reaches a player. Owned by the AAC RTP packer; one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/aac/AacConfig.h"
#include "media/rtp/AccessUnit.h"

namespace media {

class AacConfigAgreement {
public:
    // How many frames in a row must carry one configuration before it is announced, at the start
    // and for a lasting change. A change of channels counts only frames whose own first element
    // fits it.
    static constexpr std::size_t AGREEING_FRAMES = 3;

    // One frame with its ADTS header in; the frames that may go now are appended to `out`, in
    // order. A frame whose configuration is not yet confirmed waits; once confirmed it goes with
    // the frames of that configuration that waited, and those of any other are dropped.
    void Feed(const AccessUnit& unit, const AdtsHeader& header, std::vector<AccessUnit>& out);
    // The configuration in force: empty until frames agreed on one.
    const std::vector<uint8_t>& Config() const { return m_config; }

private:
    struct Held {
        AccessUnit unit;
        std::vector<uint8_t> config;
    };

    std::size_t TrailingRun() const;
    void Settle(std::vector<AccessUnit>& out);

    std::vector<uint8_t> m_config;
    std::vector<Held> m_held;
};

}  // namespace media
