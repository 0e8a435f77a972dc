// What a stream's first payload holds, for the files whose container does not say it or says it
// wrong: ADTS-framed AAC in an MPEG audio stream of a program stream without a stream map, JPEG
// pictures in a transport stream's private data, H.265 or H.264 behind an AVI header that
// declares raw pictures. Pure functions over caller-owned bytes, any thread.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/codec_id.h>
}

namespace trevox {

// AAC when `data` starts with an ADTS header; AV_CODEC_ID_NONE otherwise.
AVCodecID AudioOfPayload(const uint8_t* data, size_t size);
// MJPEG, H.265 or H.264 by the picture's first bytes; AV_CODEC_ID_NONE otherwise.
AVCodecID VideoOfPayload(const uint8_t* data, size_t size);
// The payload of the first PES packet of an MPEG audio stream in a program stream's first
// bytes, walked pack by pack from its start; null when there is none whole enough to look at.
const uint8_t* FirstProgramAudioPayload(const uint8_t* data, size_t size, size_t& length);
// The payload, within its transport packet, of the first PES packet of `pid`; null when none.
const uint8_t* FirstTransportPayload(const uint8_t* data, size_t size, uint16_t pid,
                                     size_t& length);

}  // namespace trevox
