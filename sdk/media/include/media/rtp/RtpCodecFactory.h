// Picks the unpacker or packer of a stream by its SDP encoding name (case does not matter):
// "H264", "H265", "PCMU", "PCMA", "MPEG4-GENERIC" (AAC-hbr). Pure functions, any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/rtp/RtpPacker.h"
#include "media/rtp/RtpUnpacker.h"
#include "media/sdp/SdpInfo.h"

namespace media {

// What an AAC-hbr stream's "fmtp" line says about its AU headers (RFC 3640 3.2.1); the defaults
// are those of mode=AAC-hbr.
struct AacHbrParams {
    uint32_t sizeLength = 13;
    uint32_t indexLength = 3;
    uint32_t indexDeltaLength = 3;
};

// Null for an encoding name without an unpacker, or AAC parameters it cannot read.
std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const std::string& encodingName,
                                               const AacHbrParams& aac = {});
// The unpacker of one medium of a session description: chosen by its codec, AAC with the AU
// header lengths of its "fmtp" line (the AAC-hbr defaults when it names none). Null as above.
std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const SdpMediaInfo& media);
// Null for an encoding name without a packer. AAC packets use the AAC-hbr defaults.
std::unique_ptr<RtpPacker> CreateRtpPacker(const std::string& encodingName,
                                           const RtpPackerConfig& config);
// The encoding name of a VideoCodec/AudioCodec code of the media header, or "" when no packer
// or unpacker carries it.
std::string RtpEncodingName(uint32_t codec);

}  // namespace media
