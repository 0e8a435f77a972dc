// Where a new decoder can take over a stream without losing a picture: a key picture that no
// later picture looks past (an H.264 IDR; an H.265 IDR or BLA, whose skipped leading pictures
// every decoder skips), or any picture of a codec without references between pictures. An H.265
// CRA does not qualify: its leading pictures refer to the group before it. Pure, any thread.
#pragma once

struct AVCodecParameters;
struct AVPacket;

namespace kinetra {

// `packet` is one picture of the stream `codec` describes, its units behind start codes or behind
// the lengths the stream's configuration record sets.
bool StartsClean(const AVCodecParameters& codec, const AVPacket& packet);

}  // namespace kinetra
