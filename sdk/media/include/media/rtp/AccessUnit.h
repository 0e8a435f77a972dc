// One coded picture or audio frame as the RTP unpackers yield it and the packers take it.
#pragma once

#include <cstdint>
#include <vector>

namespace media {

struct AccessUnit {
    // H.264/H.265: the NAL units in Annex B form, each after 00 00 00 01.
    // G.711: the samples. AAC: one raw frame (no ADTS header).
    std::vector<uint8_t> data;
    uint32_t timestamp = 0;  // in the RTP clock of the stream
    bool keyFrame = false;   // video: holds an IDR/IRAP picture; audio: always true
};

// The newest parameter sets a video packer has seen, each one NAL unit without start code.
struct ParameterSets {
    std::vector<uint8_t> vps;  // H.265 only
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
};

}  // namespace media
