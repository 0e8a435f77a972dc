// The session description (RFC 4566) that DESCRIBE returns for one publish: built fresh for each
// request from the stream's description, with SRTP keys (RFC 4568 "a=crypto") only when the
// client asked for encryption and the track's keys name the one suite offered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Pelliton.h"

namespace pelliton {

// The video's parameter sets, each one unit without start code; vps for H.265 only.
struct VideoParameterSets {
    std::vector<uint8_t> vps;
    std::vector<uint8_t> sps;
    std::vector<uint8_t> pps;
};

struct RtspSdpInput {
    const RtspMediaDesc* desc;
    VideoParameterSets sets;
    uint64_t sessionNumber;
    std::string localIp;
    bool encrypt;
};

std::string BuildSdp(const RtspSdpInput& input);
// Whether the description has an audio track that the session description can name (AAC needs
// a sampling rate with an index); one that cannot be named is left out and cannot be set up.
bool HasDescribedAudio(const RtspMediaDesc& desc);
// The encoding name of a codec code in "a=rtpmap", or "" when it has none.
const char* RtspCodecName(uint32_t codec);
// Replaces the key of every "inline:" with "<hidden>", for logs and the host's callback.
std::string MaskKeys(const std::string& text);
// The unit without a leading 00 00 01 or 00 00 00 01 start code.
std::vector<uint8_t> WithoutStartCode(const uint8_t* data, int length);
// The parameter sets of the description. H.265 units are sorted by their type wherever the
// host put them (its SPS bytes may hold the VPS before the SPS, each with a start code).
VideoParameterSets ReadParameterSets(const RtspMediaDesc& desc);

}  // namespace pelliton
