// AAC's two ways of saying what a stream is (ISO/IEC 14496-3): the ADTS header in front of each
// frame of a recording or a transport stream (1.A.2), and the AudioSpecificConfig that session
// descriptions and FLV carry once for raw frames (1.6.2.1). Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media {

struct AdtsHeader {
    uint8_t objectType = 0;      // the audio object type: the header's profile + 1 (2: AAC LC)
    uint8_t rateIndex = 0;       // the sampling frequency index
    uint8_t channels = 0;        // the channel configuration
    std::size_t headerSize = 0;  // 7, or 9 with a CRC: where the raw frame begins
};

// Whether the bytes begin like an ADTS header: its sync word, layer 0 (which MPEG audio never has),
// and room for the header.
bool StartsWithAdts(const uint8_t* data, std::size_t size);
// The sampling rate of a sampling frequency index; 0 for an index without one.
uint32_t AacSampleRate(unsigned rateIndex);
// How long the ADTS frame at the start of `data` lasts in 90 kHz ticks (1024 samples per raw data
// block, at the rate its header names, else `fallbackRate`); 0 without an ADTS header or a rate.
int64_t AdtsFrameTicks(const uint8_t* data, std::size_t size, uint32_t fallbackRate);
// Whether the frame begins with an ADTS header whose frame fits in `size`; its fields when so.
bool ReadAdtsHeader(const uint8_t* data, std::size_t size, AdtsHeader& header);
// The two bytes of the AudioSpecificConfig of the stream the header begins.
std::vector<uint8_t> AudioSpecificConfig(const AdtsHeader& header);
// The AudioSpecificConfig of AAC LC at a sampling rate and channel count (0 counts as one), for
// a stream that says no more; empty for a rate without a frequency index.
std::vector<uint8_t> AacLcConfig(uint32_t sampleRate, uint32_t channels);
// The 7-byte ADTS header (no CRC) in front of the raw frame `frame` of `frameSize` bytes of a
// stream whose AudioSpecificConfig is `config`: the configuration's object type (HE-AAC's SBR and
// PS forms as their LC core, which carries them implicitly) and rate, and the channels the frame
// agrees on with it (AacAgreedChannels). Empty when ADTS cannot say the config (an object type
// other than Main, LC, SSR or LTP and their SBR forms, an escaped frequency index, more than 7
// channels) or the frame is too long for one header. Every writer of ADTS headers uses it.
std::vector<uint8_t> AdtsHeaderFor(const std::vector<uint8_t>& config, const uint8_t* frame,
                                   std::size_t frameSize);
// `config` with the channel count the raw frame agrees on with it (AacAgreedChannels); unchanged
// when the config names its channels nowhere this can change (an escaped type or rate).
std::vector<uint8_t> AacFrameConfig(const std::vector<uint8_t>& config, const uint8_t* frame,
                                    std::size_t size);
// The channel count of a raw frame under a configuration naming `channels`: a configuration says
// how many channels a frame holds unless the frame's own first element contradicts it (stereo
// opens with a channel pair, every other numbered layout with a single channel), as a camera
// whose sound turned from stereo to mono still announces stereo. A contradicted count gives the
// frame's own (1 or 2); a frame that opens with another element, or a layout a program config
// element names (0), keeps `channels`.
uint32_t AacAgreedChannels(uint32_t channels, const uint8_t* frame, std::size_t size);
// The channel configuration of a two-byte AudioSpecificConfig with a plain object type and
// frequency index (0: none named, or not such a config).
uint32_t AacConfigChannels(const uint8_t* config, std::size_t size);
// The channels of a raw AAC frame of a mono or stereo stream, by its first element after any fill
// elements: 1 for a single channel, 2 for a channel pair, 0 for another element or a frame that
// ends first.
uint32_t AacFrameChannels(const uint8_t* frame, std::size_t size);

}  // namespace media
