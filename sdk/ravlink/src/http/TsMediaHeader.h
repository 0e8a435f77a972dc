// The media header that describes a transport stream re-multiplexed from libavformat streams, and
// which codecs such a stream can carry.
#pragma once

#include <cstdint>

#include "media/MediaHeader.h"

struct AVCodecParameters;

namespace ravlink {

// The header's code of a video codec that a transport stream carries; VIDEO_NONE for any other.
uint16_t TsVideoCodecOf(const AVCodecParameters& codec);
// The header's code of an audio codec that a transport stream carries; AUDIO_NONE for any other.
uint16_t TsAudioCodecOf(const AVCodecParameters& codec);

// System format MPEG-2 TS with the codes and audio parameters of the chosen streams (either null).
MediaHeader MakeTsMediaHeader(const AVCodecParameters* video, const AVCodecParameters* audio);

}  // namespace ravlink
