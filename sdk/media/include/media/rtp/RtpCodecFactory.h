// Picks the unpacker or packer of a stream by its SDP encoding name (case does not matter):
// "H264", "H265", "PCMU", "PCMA", "MPEG4-GENERIC" (AAC-hbr), "MPA" (MPEG audio), "G7221".
// Pure functions, any thread.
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

// Null for an encoding name without an unpacker, or AAC parameters it cannot read. `g7221BitRate`:
// the "bitrate" of a G.722.1 stream (24000 or 32000), 0 when not known.
std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const std::string& encodingName,
                                               const AacHbrParams& aac = {},
                                               uint32_t g7221BitRate = 0);
// The unpacker of one medium of a session description: chosen by its codec, AAC with the AU
// header lengths of its "fmtp" line (the AAC-hbr defaults when it names none). Null as above.
std::unique_ptr<RtpUnpacker> CreateRtpUnpacker(const SdpMediaInfo& media);
// Null for an encoding name without a packer, or G.722.1 without a bit rate of 24000 or 32000.
// AAC packets use the AAC-hbr defaults.
std::unique_ptr<RtpPacker> CreateRtpPacker(const std::string& encodingName,
                                           const RtpPackerConfig& config);
// The encoding name of a VideoCodec/AudioCodec code of the media header, or "" when no packer
// or unpacker carries it.
std::string RtpEncodingName(uint32_t codec);
// The RTP clock rate of a codec code: 90000 for video and MPEG audio, 8000 for G.711, 16000 for
// G.722.1, and the sample rate for the others (90000 when it is 0).
uint32_t RtpClockRate(uint32_t codec, uint32_t sampleRate);
// The payload type that audio of an AudioCodec code travels with in our RTP streams: the static
// types of G.711 mu-law (0), A-law (8) and MPEG audio (14), the dynamic 97 for every other codec.
uint8_t RtpAudioPayloadType(uint32_t audioCodec);

}  // namespace media
