// What H.264 (RFC 6184) and H.265 (RFC 7798) packetisation share: a unit's NAL units go out
// alone when they fit, several small ones together in one aggregation packet, and a unit too
// large for one packet in fragmentation units; the marker bit ends the access unit.
#pragma once

#include <vector>

#include "media/nal/NalSyntax.h"
#include "media/rtp/RtpPacker.h"

namespace media {

class NalRtpPacker : public RtpPacker {
public:
    bool Feed(const AccessUnit& unit) override;
    ParameterSets GetParameterSets() const override { return m_parameterSets; }

protected:
    NalRtpPacker(const RtpPackerConfig& config, std::size_t headerSize)
        : RtpPacker(config), m_headerSize(headerSize)
    {
    }

    // Keeps the unit when it is a parameter set.
    virtual void NoteParameterSet(const NalSpan& nal, ParameterSets& sets) const = 0;
    // The payload header of an aggregation packet over `nals`.
    virtual std::vector<uint8_t> AggregationHeader(const std::vector<NalSpan>& nals) const = 0;
    // The payload header and FU header of a fragment of `nal`.
    virtual std::vector<uint8_t> FragmentHeader(const NalSpan& nal, bool start, bool end) const = 0;

private:
    // Number of units from `first` on that fit into one aggregation packet (0 or 1: none).
    std::size_t CountAggregatable(const std::vector<NalSpan>& nals, std::size_t first) const;
    void PackSingle(const NalSpan& nal, bool last, uint32_t timestamp);
    void PackAggregate(const std::vector<NalSpan>& nals, bool last, uint32_t timestamp);
    void PackFragments(const NalSpan& nal, bool last, uint32_t timestamp);

    const std::size_t m_headerSize;
    ParameterSets m_parameterSets;
};

}  // namespace media
