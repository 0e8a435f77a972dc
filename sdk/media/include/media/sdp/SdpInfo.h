// The session description of a pulled stream, reduced to what the suite needs to name and unpack
// its media: kind, codec, payload type, clock rate and codec configuration of at most two media.
// ParseSdp is a pure function over the given text; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace media {

constexpr std::size_t SDP_CONFIG_SIZE = 1024;
constexpr std::size_t SDP_MAX_MEDIA = 2;

struct SdpMediaInfo {
    uint32_t mediaKind;    // 0 audio, 1 video
    uint32_t codec;        // a VideoCodec or AudioCodec code; 0 when not recognised
    uint32_t payloadType;  // the first format of the media line
    uint32_t clockRate;    // Hz, 0 when not known
    // MPEG-4 video and AAC: the bytes of "config". H.264/H.265: each parameter set after
    // 00 00 00 01, in the order the description lists them.
    uint8_t config[SDP_CONFIG_SIZE];
    uint32_t configLength;
    uint32_t spsSize;  // the last sequence parameter set stored, plus 4
    uint32_t ppsSize;  // the last picture parameter set stored, plus 4
    uint32_t reserved1[3];
    uint32_t width;  // H.264: the displayed luma size from the SPS; 0 without one
    uint32_t height;
    uint32_t reserved2[2];
    // What the RTP unpackers need beyond the record above.
    uint32_t vpsSize;              // H.265: the last video parameter set stored, plus 4
    uint32_t aacSizeLength;        // AAC: the "sizelength", "indexlength" and
    uint32_t aacIndexLength;       // "indexdeltalength" parameters (RFC 3640),
    uint32_t aacIndexDeltaLength;  // 0 when absent
};

struct SdpInfo {
    SdpMediaInfo media[SDP_MAX_MEDIA];
    uint32_t mediaCount;  // used entries of `media`, 0 to 2
};

// Fills `info`, which the caller has cleared to zero, from `length` bytes of SDP text: one entry
// per "audio" or "video" media line (at most two), completed by their "rtpmap" and "fmtp"
// attributes. Reports nothing: what cannot be read stays 0. Never reads past `length`.
void ParseSdp(const char* text, std::size_t length, SdpInfo* info);

}  // namespace media
