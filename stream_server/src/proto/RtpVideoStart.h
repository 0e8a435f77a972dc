// Where a player may start in an RTP video stream of H.264 (RFC 6184) or H.265 (RFC 7798): the
// packets that begin a parameter set or a random-access picture, and the packet of parameter sets
// that goes just ahead of such a picture for a player that joins there. Pure functions, any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/rtp/RtpPacket.h"
#include "proto/RtspSdp.h"

namespace pelliton {

enum class NalFormat { NONE, H264, H265 };

// The unit format of a video codec code; NONE for codecs without NAL units.
NalFormat NalFormatOf(uint32_t videoCodec);

struct VideoPayloadUnits {
    bool startsKey = false;     // begins a parameter set or the first unit of a key picture
    bool holdsPicture = false;  // carries a slice (or part of one) of any picture
};

VideoPayloadUnits ReadVideoPayload(NalFormat format, const uint8_t* payload, std::size_t size);

// One aggregation packet of the sets (VPS, SPS, PPS as present), numbered one before `key` with
// its time, source and payload type, so that a player whose stream starts there sees no gap;
// empty when there are no SPS and PPS or the format has none.
std::vector<uint8_t> ParameterSetPacket(NalFormat format, const VideoParameterSets& sets,
                                        const media::RtpPacket& key);

}  // namespace pelliton
