// RFC 7798 packetisation without DONL: single NAL unit packets, aggregation packets, FUs.
#pragma once

#include "rtp/NalRtpPacker.h"

namespace media {

class H265RtpPacker : public NalRtpPacker {
public:
    explicit H265RtpPacker(const RtpPackerConfig& config);

private:
    void NoteParameterSet(const NalSpan& nal, ParameterSets& sets) const override;
    std::vector<uint8_t> AggregationHeader(const std::vector<NalSpan>& nals) const override;
    std::vector<uint8_t> FragmentHeader(const NalSpan& nal, bool start, bool end) const override;
};

}  // namespace media
