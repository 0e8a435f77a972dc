// RFC 6184 packetisation in non-interleaved mode: single NAL unit packets, STAP-A, FU-A.
#pragma once

#include "rtp/NalRtpPacker.h"

namespace media {

class H264RtpPacker : public NalRtpPacker {
public:
    explicit H264RtpPacker(const RtpPackerConfig& config);

private:
    void NoteParameterSet(const NalSpan& nal, ParameterSets& sets) const override;
    std::vector<uint8_t> AggregationHeader(const std::vector<NalSpan>& nals) const override;
    std::vector<uint8_t> FragmentHeader(const NalSpan& nal, bool start, bool end) const override;
};

}  // namespace media
