// The codec steps the video and audio transcoders share: an encoder's context that keeps its
// reports to itself, opening the source's decoder, sending one packet (null drains) to it and
// handing every frame it gives on, and sending one frame (null drains) to an encoder, handing
// every packet it gives, with 90 kHz time stamps, to `emit`.
#pragma once

#include <cstdint>
#include <functional>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace trevox {

using EmitPacket = std::function<bool(AVPacket*)>;
using TakeFrame = std::function<bool(AVFrame*)>;

// A context for `encoder` whose reports of what it does (its settings when it opens, its figures
// when it ends) stay below the process's usual log level: a conversion is one step of a program,
// not a tool whose user reads them. Its warnings and errors still show. Null on failure.
AVCodecContext* AllocateEncoder(const AVCodec* encoder);

// The opened decoder of `source`, whose packets are timed in `timeBase`; null when there is none.
AVCodecContext* OpenDecoder(const AVCodecParameters* source, AVRational timeBase);

// A packet the decoder refuses is skipped and counted in `refused`: damage is told when the
// conversion ends, not as a stop. Each frame decoded is in `scratch` while `take` runs and is
// released after it. False when the decoder fails or `take` refuses a frame.
bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, AVFrame* scratch,
                  int64_t& refused, const TakeFrame& take);

// The 90 kHz time at which a decoded frame is presented, in the clock of its source packets
// (timed in `timeBase`); AV_NOPTS_VALUE when the decoder could not tell.
int64_t PresentedAt90k(const AVFrame* frame, AVRational timeBase);

// False when the encoder fails or `emit` refuses a packet.
bool EncodeFrame(AVCodecContext* encoder, AVFrame* frame, AVPacket* scratch,
                 const EmitPacket& emit);

}  // namespace trevox
