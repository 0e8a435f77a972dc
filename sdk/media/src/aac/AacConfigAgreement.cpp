#include "aac/AacConfigAgreement.h"

#include <utility>

namespace media {

namespace {
// Frames that disagree without end (a stream that alternates between two headers) wait no longer
// than this; the oldest goes first.
constexpr std::size_t MAX_HELD_FRAMES = 4 * AacConfigAgreement::AGREEING_FRAMES;

// Whether a frame's own first element fits a channel configuration (AacAgreedChannels).
bool FrameFitsChannels(const AccessUnit& unit, std::size_t headerSize, uint8_t channels)
{
    if (unit.data.size() <= headerSize)
        return true;
    return AacAgreedChannels(channels, unit.data.data() + headerSize,
                             unit.data.size() - headerSize) == channels;
}

}  // namespace

void AacConfigAgreement::Feed(const AccessUnit& unit, const AdtsHeader& header,
                              std::vector<AccessUnit>& out)
{
    std::vector<uint8_t> config = AudioSpecificConfig(header);
    if (!m_config.empty() && config != m_config &&
        !FrameFitsChannels(unit, header.headerSize, header.channels)) {
        // A header whose channels the frame itself contradicts announces no change: when the frame
        // fits the layout in force, it is a frame of the stream as it was, under a damaged header.
        AdtsHeader inForce = header;
        inForce.channels =
            static_cast<uint8_t>(AacConfigChannels(m_config.data(), m_config.size()));
        if (AudioSpecificConfig(inForce) == m_config &&
            FrameFitsChannels(unit, header.headerSize, inForce.channels))
            config = m_config;
    }
    if (!m_config.empty() && config == m_config) {
        // What waited under another configuration did not last: stray headers, dropped.
        m_held.clear();
        out.push_back(unit);
        return;
    }
    if (m_held.size() == MAX_HELD_FRAMES)
        m_held.erase(m_held.begin());
    m_held.push_back({unit, std::move(config)});
    if (TrailingRun() >= AGREEING_FRAMES)
        Settle(out);
}

std::size_t AacConfigAgreement::TrailingRun() const
{
    std::size_t run = 0;
    for (auto it = m_held.rbegin(); it != m_held.rend() && it->config == m_held.back().config; ++it)
        ++run;
    return run;
}

void AacConfigAgreement::Settle(std::vector<AccessUnit>& out)
{
    m_config = m_held.back().config;
    for (Held& held : m_held) {
        if (held.config == m_config)
            out.push_back(std::move(held.unit));
    }
    m_held.clear();
}

}  // namespace media
