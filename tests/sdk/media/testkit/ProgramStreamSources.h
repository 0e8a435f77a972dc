// Program streams written from packets at test time: each source's packets interleaved by
// decoding time as a muxer would, through the suite's own writer.
#pragma once

#include <cstdint>
#include <vector>

#include "testkit/FfmpegMedia.h"

namespace pstest {

struct Source {
    bool video;
    uint16_t codec;  // a VideoCodec or AudioCodec code of the media header
    Demuxed demuxed;
    bool rawAac = false;  // AAC packets without ADTS headers, configured by the extradata
};

// The program stream, ended by the end code; empty when the writer refused a stream or packet.
std::vector<uint8_t> WriteProgramStream(const std::vector<Source>& sources);

}  // namespace pstest
