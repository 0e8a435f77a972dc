// Splits access units into RTP packets of one stream. The caller feeds units in decode order and
// pulls packets; one owner thread per instance. Make one with CreateRtpPacker (RtpCodecFactory.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "media/rtp/AccessUnit.h"

namespace media {

struct RtpPackerConfig {
    uint8_t payloadType = 96;
    uint32_t ssrc = 0;
    uint16_t firstSequence = 0;
    std::size_t maxPayloadSize = 1440;  // bytes after the 12-byte RTP header
    uint32_t bitRate = 0;               // G.722.1: 24000 or 32000 (its "bitrate" parameter)
    bool keepAdts = false;  // AAC: frames keep their ADTS header, for a transport stream's sake
};

class RtpPacker {
public:
    explicit RtpPacker(const RtpPackerConfig& config);
    virtual ~RtpPacker() = default;

    // Packs one unit; false (nothing queued) for an empty unit or one this codec cannot carry.
    virtual bool Feed(const AccessUnit& unit) = 0;
    // Moves the oldest whole RTP packet into `packet`; false when none is queued.
    bool Pull(std::vector<uint8_t>& packet);
    // Video: the newest VPS/SPS/PPS seen in the fed units; audio: empty.
    virtual ParameterSets GetParameterSets() const { return {}; }
    // AAC: the AudioSpecificConfig of the stream's first ADTS header, which a session
    // description must carry since the packets do not; empty until one is seen, and for others.
    virtual std::vector<uint8_t> GetAudioConfig() const { return {}; }

protected:
    std::size_t MaxPayload() const { return m_config.maxPayloadSize; }
    // Queues one packet: header then payload.
    void EmitPacket(bool marker, uint32_t timestamp, const uint8_t* payload, std::size_t size);
    // Queues one packet whose payload is `head` followed by `body`.
    void EmitPacket(bool marker, uint32_t timestamp, const std::vector<uint8_t>& head,
                    const uint8_t* body, std::size_t bodySize);

private:
    RtpPackerConfig m_config;
    uint16_t m_sequence;
    std::deque<std::vector<uint8_t>> m_ready;
};

}  // namespace media
